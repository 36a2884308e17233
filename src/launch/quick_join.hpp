#pragma once
// Joining the game server right after the game starts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravit/profile/client_profile.hpp"

namespace quorvane::launch {

inline constexpr std::uint16_t default_game_port = 25565;

struct JoinTarget {
    std::string host;
    std::uint16_t port = default_game_port;
};

// The first profile server with an address, else the profile's `server` when it has one,
// else the configured game server (trimmed; none when blank). A port of 0 means 25565.
std::optional<JoinTarget> server_address(const gravit::ClientProfile& profile,
                                         std::string_view game_server_host,
                                         std::uint16_t game_server_port);

// The server the profile itself names (the configured game server is not consulted).
std::optional<JoinTarget> profile_server(const gravit::ClientProfile& profile);

// Appends the join arguments: "--quickPlayMultiplayer host:port" from game version 1.20 on,
// else "--server host --port port".
void quick_play_args(std::vector<std::string>& args, const JoinTarget& target,
                     std::string_view game_version);

}  // namespace quorvane::launch
