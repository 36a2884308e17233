#pragma once
// Giving the game's windows the product's title.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane::platform {

// Retitles every visible top-level window of process `pid` whose title mentions "minecraft",
// "forge" or "project quorvane" (in any letter case) and is not exactly `title` already.
// Answers how many windows it retitled; without a window system it does nothing.
std::size_t rename_game_window(std::uint32_t pid, std::string_view title);

}  // namespace quorvane::platform
