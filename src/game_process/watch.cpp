/*
 * Follows one started game from its first moment to its end as a single coroutine. It records the
 * id in the shared state, announces the game to the sink, then loops on the child's status, the
 * window titles and the log until the child has ended. After the loop it reports a crash if there
 * was one, removes both records and announces the end. The lock is held only for each short
 * update, never across the loop, so other coroutines can ask about the game meanwhile.
 */
#include "game_process/watch.hpp"

#include "game_process/connect_error.hpp"
#include "game_process/game_pid.hpp"
#include "platform/game_window.hpp"

namespace quorvane::game_process {

namespace {

runtime::Task<void> record_running(GamePidLock& lock, std::uint32_t pid) {
    auto held = co_await lock.lock();
    *held = pid;
}

// Clears the recorded game only when it is still this one.
runtime::Task<void> forget_running(GamePidLock& lock, std::uint32_t pid) {
    auto held = co_await lock.lock();
    if (*held == pid) held->reset();
}

std::uint32_t whole_seconds(std::chrono::steady_clock::duration d) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    // Fractions are dropped, so 89.9 s becomes 89; a clock that went backwards gives 0 instead of
    // wrapping to a huge number.
    return s < 0 ? 0 : static_cast<std::uint32_t>(s);
}

}  // namespace

runtime::Task<void> watch_game_process(WatchedGame game, std::shared_ptr<GameWatchSink> sink,
                                       std::shared_ptr<GamePidLock> game_pid,
                                       WatchOptions options) {
    const std::uint32_t pid = game.child.pid();
    // Recorded before the sink hears of the game, so code that reacts to the event finds the id in
    // the state.
    co_await record_running(*game_pid, pid);
    sink->game_running(pid);
    const std::string details =
        game.player_name.empty() ? std::string(product_title) : game.player_name;
    sink->presence_in_game(pid, details);

    const std::function<std::size_t(std::uint32_t, std::string_view)> rename =
        options.rename_windows ? options.rename_windows : platform::rename_game_window;
    const auto started = options.now();
    bool reported = false;
    std::uint32_t tick = 0;
    std::optional<std::int32_t> exit_code;
    for (;;) {
        // Two layers: the outer one fails when the status cannot be read, the inner one is empty
        // while the game still runs.
        auto state = game.child.try_wait();
        if (!state) break;  // the status cannot be read: the end is reported without a crash
        if (*state) {
            exit_code = **state;
            break;
        }
        // Repeated on every other tick, about every 1.6 s by default, starting with the first.
        if (tick++ % 2 == 0) rename(pid, product_title);
        // One report per game: after the first match the log is no longer scanned.
        if (!reported) {
            const std::string text = read_new_log_text(game.client_dir, game.log);
            if (auto hint = detect_connect_error(text)) {
                reported = true;
                sink->game_connect_error(
                    {read_log_tail(game.client_dir, connect_error_tail_lines), std::string(*hint)});
            }
        }
        co_await runtime::sleep_for(options.tick);
    }

    if (exit_code) {
        const auto ran = options.now() - started;
        // Exit code 1 after 89.9 s is a crash, after exactly 90 s it is not; code 0 never is.
        if (*exit_code != 0 && ran < crash_window) {
            sink->game_crashed(
                {exit_code, whole_seconds(ran), read_log_tail(game.client_dir, crash_tail_lines)});
        }
    }
    // The file goes before the state, because gravit_is_game_running copies an id it accepts from
    // the file into that state.
    remove_game_pid(game.data_dir);
    co_await forget_running(*game_pid, pid);
    sink->presence_in_launcher();
    // Released before the page hears the end, so whatever lived as long as the game is gone by
    // then.
    game.child = platform::ChildProcess();
    sink->game_stopped();
}

}  // namespace quorvane::game_process
