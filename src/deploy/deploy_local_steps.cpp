// The steps before the LaunchServer: presence, data directory, the running-game guard, the
// folders and the settings.
#include "common/os_error.hpp"
#include "config/data_dir.hpp"
#include "config/memory_limits.hpp"
#include "deploy/deploy_run.hpp"
#include "deploy/deploy_texts.hpp"
#include "deploy/failure_record.hpp"
#include "game_process/game_pid.hpp"

namespace quorvane::deploy {

namespace fs = std::filesystem;

namespace {

StepOutcome make_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return os_error_text(ec);
    return std::nullopt;
}

// The recorded game lock is held only for the moment of a look or a store.
runtime::Task<void> remember_game(game_process::GamePidLock& lock, std::uint32_t pid) {
    auto held = co_await lock.lock();
    *held = pid;
}

runtime::Task<bool> recorded_game_alive(game_process::GamePidLock& lock) {
    auto held = co_await lock.lock();
    co_return held->has_value() && game_process::is_pid_alive(**held);
}

}  // namespace

runtime::Task<StepOutcome> set_presence_launching(DeployRun& run) {
    if (run.services.presence_launching) run.services.presence_launching();
    co_return std::nullopt;
}

runtime::Task<StepOutcome> resolve_data_dir(DeployRun& run) {
    config::migrate_legacy_layout();
    run.data_dir = config::launcher_data_dir();
    co_return std::nullopt;
}

// A game that runs already (found in `game.pid`, or recorded and still alive) refuses the run.
// Only a deploy writes the failure file, in its guard form. Repair is refused as well: it would
// replace the files of the running game.
runtime::Task<StepOutcome> running_game_guard(DeployRun& run) {
    const std::string refusal(game_already_running_text);
    if (const auto from_file = game_process::read_game_pid(run.data_dir)) {
        co_await remember_game(*run.services.game_pid, *from_file);
        if (run.is_deploy()) record_guard_failure(run.data_dir, "pid_file", refusal);
        co_return refusal;
    }
    const bool alive = co_await recorded_game_alive(*run.services.game_pid);
    if (!alive) co_return std::nullopt;
    if (run.is_deploy()) record_guard_failure(run.data_dir, "pid_mem", refusal);
    co_return refusal;
}

runtime::Task<StepOutcome> make_data_dir(DeployRun& run) {
    co_return make_folder(run.data_dir);
}
runtime::Task<StepOutcome> make_clients_dir(DeployRun& run) {
    co_return make_folder(run.data_dir / "clients");
}
runtime::Task<StepOutcome> make_assets_dir(DeployRun& run) {
    co_return make_folder(run.data_dir / "assets");
}
runtime::Task<StepOutcome> make_java_dir(DeployRun& run) {
    co_return make_folder(run.data_dir / "java");
}
runtime::Task<StepOutcome> make_runtime_dir(DeployRun& run) {
    co_return make_folder(run.data_dir / "runtime");
}

runtime::Task<StepOutcome> load_configuration(DeployRun& run) {
    auto loaded = config::load_config(run.data_dir);
    if (!loaded) co_return loaded.error().text();
    run.config = std::move(*loaded);
    co_return std::nullopt;
}

// The memory the page gives, kept within the machine's limits (a game never starts with no
// heap), else the setting in whole GiB, which the load has bounded already.
runtime::Task<StepOutcome> take_memory_setting(DeployRun& run) {
    run.memory_mb =
        run.request.ram_mb ? config::clamp_ram_mb(*run.request.ram_mb) : run.config.ram_gb * 1024;
    run.skip_disk_check = run.request.skip_disk_check;
    co_return std::nullopt;
}

}  // namespace quorvane::deploy
