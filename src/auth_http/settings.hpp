#pragma once
// Time limits, the pinned port and the DNS-over-HTTPS resolvers of the site API transport. The
// defaults are the launcher's build settings; tests shorten the limits and point the pinned port
// and the resolvers at stand-in servers.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "build_settings.hpp"

namespace quorvane::auth_http {

struct AuthHttpSettings {
    // Opening a connection to a site API base: name lookup, TCP and TLS handshake.
    std::chrono::milliseconds connect_timeout{6000};
    // One whole attempt through a base or a pinned address, body included.
    std::chrono::milliseconds total_timeout{15000};
    // One request to a DNS-over-HTTPS resolver.
    std::chrono::milliseconds doh_timeout{6000};
    // Where a connection pinned to a resolved address goes.
    std::uint16_t pinned_port = 443;
    // DNS-over-HTTPS resolver URLs, in the order they are tried.
    std::vector<std::string> doh_resolvers{build::doh_resolvers.begin(),
                                           build::doh_resolvers.end()};
    // Reply bodies of the site API are small records; a larger body is refused as unreadable.
    std::size_t max_body_bytes = std::size_t{16} << 20;
};

}  // namespace quorvane::auth_http
