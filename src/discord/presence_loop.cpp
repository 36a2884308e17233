/*
 * Keeps refreshing a presence from a coroutine by tying the runtime's timer and the refresh call
 * to a schedule that knows neither of them.
 */
#include "discord/presence_loop.hpp"

#include <array>

namespace quorvane::discord {

namespace {

runtime::Task<bool> timer_sleep(std::chrono::seconds pause) {
    co_await runtime::sleep_for(pause);
    co_return true;
}

}  // namespace

std::chrono::seconds presence_pause(std::size_t n) {
    using namespace std::chrono_literals;
    // These are pauses between refreshes, not moments: n = 3 waits 25 s, and n = 4 falls past the
    // array to the steady 20 s.
    constexpr std::array<std::chrono::seconds, 4> first{2s, 5s, 12s, 25s};
    return n < first.size() ? first[n] : 20s;
}

runtime::Task<void> run_presence_schedule(PresenceSleep sleep, std::function<void()> refresh) {
    for (std::size_t n = 0;; ++n) {
        if (!co_await sleep(presence_pause(n))) co_return;
        refresh();
    }
}

runtime::Task<void> discord_presence_loop(std::shared_ptr<DiscordPresence> presence) {
    PresenceSleep sleep = timer_sleep;
    std::function<void()> refresh = [presence] { refresh_presence(*presence); };
    auto schedule = run_presence_schedule(std::move(sleep), std::move(refresh));
    co_await std::move(schedule);
}

}  // namespace quorvane::discord
