#pragma once
// Spotting, in new log text, that the game failed to join the game server.
#include <optional>
#include <string_view>

namespace quorvane::game_process {

// One of "connection throttled", "http 405 method not allowed", "session not found",
// "failed to log in"; tested in that order on the text in lower case.
std::optional<std::string_view> detect_connect_error(std::string_view text);

}  // namespace quorvane::game_process
