#pragma once
// The presence watch: a detached copy of the launcher that keeps the "in game" presence for one
// game process until that process has ended, so the presence outlives a closed window.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "discord/ipc_client.hpp"

namespace quorvane::discord {

struct WatchSettings {
    // How often the game process is looked at.
    std::chrono::milliseconds poll{5000};
    IpcLimits limits;
};

// The mode's work, once the command line has selected it: `pid_text` is what followed the last
// "--pid=" (none without one), `details` what followed the last "--details=". Without a valid
// id it only logs that. Otherwise it shows the game until the process has ended, then clears.
void run_presence_watch(const std::optional<std::string>& pid_text, const std::string& details,
                        WatchSettings settings = {});

// Starts the watch for `game_pid` as "<program> --discord-presence --pid=<id> --details=<text>",
// detached; the launcher keeps no record of it. Failures are only logged.
void spawn_presence_watch(std::uint32_t game_pid, const std::string& details);
// The same with the program given (the launcher's own program file above).
void spawn_presence_watch_of(const std::filesystem::path& program, std::uint32_t game_pid,
                             const std::string& details);

}  // namespace quorvane::discord
