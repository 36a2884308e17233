#pragma once
// The watch over a game this launcher started and recorded in `game.pid`: it keeps the game as
// the running one, tells the page and the rich presence, retitles the game's windows, scans the
// new log text for a failed join, and when the game ends reports a quick crash with the log's
// tail and forgets the game, its record included.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game_process/game_events.hpp"
#include "game_process/game_log.hpp"
#include "platform/spawn.hpp"
#include "runtime/sync.hpp"

namespace quorvane::game_process {

using GamePidLock = runtime::AsyncMutex<std::optional<std::uint32_t>>;

inline constexpr std::string_view product_title = "Project Quorvane";
// A non-zero exit sooner than this after the start is a crash.
inline constexpr std::chrono::seconds crash_window{90};
inline constexpr std::size_t crash_tail_lines = 40;
inline constexpr std::size_t connect_error_tail_lines = 30;

struct WatchOptions {
    std::chrono::milliseconds tick{800};
    // The clock that measures how long the game ran (tests move it on by hand).
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    std::function<std::size_t(std::uint32_t, std::string_view)>
        rename_windows;  // none: the platform's
};

// What one watch needs. `log` is where the log stood before the game started, so that the
// previous game's lines are never scanned.
struct WatchedGame {
    platform::ChildProcess child;
    std::filesystem::path data_dir;
    std::filesystem::path client_dir;
    std::string player_name;
    LogCursor log;
};

// Runs until the game has ended and "game-stopped" is out.
runtime::Task<void> watch_game_process(WatchedGame game, std::shared_ptr<GameWatchSink> sink,
                                       std::shared_ptr<GamePidLock> game_pid,
                                       WatchOptions options = {});

}  // namespace quorvane::game_process
