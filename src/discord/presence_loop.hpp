#pragma once
// The presence's regular refresh: 2, 7, 19 and 44 s after the start, then every 20 s, for ever,
// so a Discord client started after the launcher soon shows it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "discord/presence.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::discord {

// The wait before the refresh number `n` (from 0).
std::chrono::seconds presence_pause(std::size_t n);

// Waits `pause` and answers whether to go on; the runtime's timer in the launcher.
using PresenceSleep = std::function<runtime::Task<bool>(std::chrono::seconds pause)>;

// The schedule with its waits and its refresh handed in; ends only when `sleep` says so.
runtime::Task<void> run_presence_schedule(PresenceSleep sleep, std::function<void()> refresh);

runtime::Task<void> discord_presence_loop(std::shared_ptr<DiscordPresence> presence);

}  // namespace quorvane::discord
