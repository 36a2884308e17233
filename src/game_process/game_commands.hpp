#pragma once
// The page's questions about the running game.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "game_process/watch.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::game_process {

// Whether a game runs: one named by `game.pid` (then also recorded in the state), else the one
// recorded in the state while it lives (an ended one is forgotten). Never fails.
runtime::Task<bool> gravit_is_game_running(std::filesystem::path data_dir,
                                           std::shared_ptr<GamePidLock> game_pid);

// The last lines (40 by default, else 5 to 200) of the client log written last; empty when no
// client has a log.
Result<std::string, std::string> get_game_log_tail(const std::filesystem::path& data_dir,
                                                   std::optional<std::uint32_t> lines);

}  // namespace quorvane::game_process
