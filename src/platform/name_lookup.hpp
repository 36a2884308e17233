#pragma once
// The operating system's name resolver as the network clients report it.
#include <cstdint>
#include <string>

namespace quorvane::platform {

// Kinds of failed name lookups (what the asynchronous resolvers report).
enum class LookupFailure {
    NotFound,         // no such name
    TryAgain,         // a temporary failure of the resolver
    Failed,           // a failure the resolver cannot recover from
    NoAddress,        // the name exists without an address
    ServiceNotFound,  // the port or service is unknown
};

// The resolver's own text for the failure (for example "Name or service not known").
std::string lookup_failure_text(LookupFailure failure);

// Whether the system resolver finds an address for `host` (blocks while it asks).
bool system_resolves(const std::string& host, std::uint16_t port);

}  // namespace quorvane::platform
