#pragma once
// Time limits and the pinned port of the site API transport. The defaults are the launcher's;
// tests shorten the limits and point the pinned port at a stand-in server.
#include <chrono>
#include <cstdint>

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
};

}  // namespace quorvane::auth_http
