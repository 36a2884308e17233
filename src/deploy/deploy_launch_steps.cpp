// The last steps of PLAY: the "launch" progress report, the game's start and record, and its
// watch.
#include <cstdio>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "deploy/deploy_run.hpp"
#include "game_process/game_pid.hpp"
#include "game_process/watch.hpp"
#include "launch/launch_game.hpp"

namespace quorvane::deploy {

namespace {

// Without the record the game still plays; only the reason is reported.
bool record_game(const std::filesystem::path& data_dir, std::uint32_t pid) {
    auto written = game_process::write_game_pid(data_dir, pid);
    if (written) return true;
    const std::string line =
        fmt::format("[deploy] {} could not be written: {}\n", game_process::game_pid_file_name,
                    os_error_text(written.error()));
    std::fwrite(line.data(), 1, line.size(), stderr);
    return false;
}

}  // namespace

runtime::Task<StepOutcome> announce_launch(DeployRun& run) {
    if (run.services.progress) run.services.progress({"launch", "", 0, 1, 0, 100.0f});
    co_return std::nullopt;
}

runtime::Task<StepOutcome> start_game(DeployRun& run) {
    const launch::LaunchSettings settings{
        run.memory_mb,         run.config.auth_api_url,     run.config.gravit_bearer_token,
        run.config.quick_join, run.config.game_server_host, run.config.game_server_port,
        run.config.locale};
    // Where the log stands before the game can write to it: what is there is an earlier game's.
    run.log_before_launch = game_process::log_cursor_now(run.dirs.client);
    // Recorded before the game runs anything, so that a launcher stopped at any point leaves no
    // game unnamed, and the next PLAY or repair is refused while it runs.
    bool recorded = false;
    auto started =
        launch::launch_game(*run.session, run.profile, run.dirs, settings,
                            [&](std::uint32_t pid) { recorded = record_game(run.data_dir, pid); });
    if (!started) {
        // The recorded process never became the game.
        if (recorded) game_process::remove_game_pid(run.data_dir);
        co_return started.error().text();
    }
    // While it waited to become the game, the recorded process passed for a stale one with
    // anyone who read the record, and who then removed it.
    if (recorded && game_process::read_game_pid(run.data_dir) != started->pid()) {
        record_game(run.data_dir, started->pid());
    }
    run.game.emplace(std::move(*started));
    co_return std::nullopt;
}

// The watch lives on after the answer; nothing waits for it or stops it.
runtime::Task<StepOutcome> start_watch(DeployRun& run) {
    game_process::WatchedGame game{std::move(*run.game), run.data_dir, run.dirs.client,
                                   run.session->username, run.log_before_launch};
    run.game.reset();
    auto executor = co_await runtime::asio::this_coro::executor;
    runtime::asio::co_spawn(executor,
                            game_process::watch_game_process(
                                std::move(game), run.services.watch_sink, run.services.game_pid),
                            runtime::asio::detached);
    co_return std::nullopt;
}

}  // namespace quorvane::deploy
