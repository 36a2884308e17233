/*
 * Answers two questions about the game: whether it runs and how its log ends. The first trusts the
 * record file before the id held under the lock and brings that shared state up to date as it
 * goes. The second walks the folders under "clients" and tails the newest log it finds.
 */
#include "game_process/game_commands.hpp"

#include <algorithm>

#include "common/os_error.hpp"
#include "game_process/game_pid.hpp"

namespace quorvane::game_process {

namespace fs = std::filesystem;

runtime::Task<bool> gravit_is_game_running(fs::path data_dir,
                                           std::shared_ptr<GamePidLock> game_pid) {
    if (const auto from_file = read_game_pid(data_dir)) {
        auto held = co_await game_pid->lock();
        *held = *from_file;
        co_return true;
    }
    auto held = co_await game_pid->lock();
    if (!*held) co_return false;
    if (is_pid_alive(**held)) co_return true;
    held->reset();
    co_return false;
}

Result<std::string, std::string> get_game_log_tail(const fs::path& data_dir,
                                                   std::optional<std::uint32_t> lines) {
    // Out-of-range requests are pulled in rather than refused: 0 gives 5 lines and 1000 gives 200.
    const std::uint32_t n = lines ? std::clamp<std::uint32_t>(*lines, 5, 200) : 40;
    const fs::path clients = data_dir / "clients";
    std::error_code ec;
    if (!fs::is_directory(clients, ec)) return std::string();
    fs::directory_iterator it(clients, ec);
    if (ec) return fail(os_error_text(ec));
    std::optional<fs::path> newest;
    fs::file_time_type newest_time{};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return fail(os_error_text(ec));
        const fs::path log = game_log_file(it->path());
        if (!fs::exists(log, ec)) continue;
        // A time that cannot be read counts as the start of 1970.
        auto time = fs::last_write_time(log, ec);
        if (ec) time = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point{});
        if (!newest || time > newest_time) {
            newest = log;
            newest_time = time;
        }
    }
    // A failed increment turns the iterator into the end one and leaves the loop, so its error is
    // seen here. A successful increment clears `ec`, so an unreadable time from the last folder
    // does not count as a failure.
    if (ec) return fail(os_error_text(ec));
    if (!newest) return std::string();
    auto tail = read_tail_lines(*newest, n);
    if (!tail) return fail(os_error_text(tail.error()));
    return std::move(*tail);
}

}  // namespace quorvane::game_process
