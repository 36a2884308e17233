#pragma once
// Where the network clients get their trust and name rules beyond the system defaults.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::net {

// A PEM file of extra certificate authorities to trust besides the system's, named by the
// environment variable QUORVANE_EXTRA_CA_FILE. The stand-in servers of the tests and the demo
// use a throw-away CA this way; verification itself is never switched off.
std::optional<std::string> extra_ca_file();

// Names reserved for loopback (RFC 6761): "localhost" and every name under ".localhost".
// Those resolve to 127.0.0.1 without asking any resolver.
bool is_loopback_name(std::string_view host);

}  // namespace quorvane::net
