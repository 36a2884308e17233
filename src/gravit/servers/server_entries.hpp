#pragma once
// Which servers the game's multiplayer list names for a profile.
#include <string>
#include <vector>

#include "config/launcher_config.hpp"
#include "gravit/profile/client_profile.hpp"

namespace quorvane::gravit {

// One line of the game's server list: the name shown and "host:port".
struct ServerPair {
    std::string name;
    std::string address;

    bool operator==(const ServerPair&) const = default;
};

// The profile's servers in order (its `servers`, then its single `server`), skipping those
// without an address; when none is left, the configured game server under the profile's title.
std::vector<ServerPair> server_entries(const ClientProfile& profile,
                                       const config::LauncherConfig& config);

// A port of 0 means the game's default.
inline std::uint16_t port_or_default(std::uint16_t port) {
    return port == 0 ? 25565 : port;
}

}  // namespace quorvane::gravit
