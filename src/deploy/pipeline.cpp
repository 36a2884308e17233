// The two runs as lists of named steps, in the order they happen.
#include <span>

#include "deploy/deploy.hpp"
#include "deploy/deploy_run.hpp"
#include "deploy/failure_record.hpp"

namespace quorvane::deploy {

namespace {

// The LaunchServer link, under its lock, the same in both runs: fresh settings and connection,
// the session, the profile list, and the chosen profile completed from the server.
constexpr Step link_steps[] = {
    {{}, lock_client},
    {{}, apply_settings},
    {{}, close_connection},
    {{}, connect},
    {{}, require_session},
    {{}, refresh_and_announce},
    {"ensure_authenticated", authenticate},
    {"fetch_profiles", fetch_profile_list},
    {{}, require_profiles},
    {{}, choose_profile},
    {"set_profile", select_on_server},
    {{}, copy_profile},
    {"supplement_profile", complete_profile},
};

// PLAY: prepare everything, then start the game and hand it to its watch.
constexpr Step deploy_before_link[] = {
    {{}, set_presence_launching},
    {{}, resolve_data_dir},
    {{}, running_game_guard},
    {"mkdir", make_data_dir},
    {"mkdir_clients", make_clients_dir},
    {"mkdir_assets", make_assets_dir},
    {"mkdir_java", make_java_dir},
    {"mkdir_runtime", make_runtime_dir},
    {"load_config", load_configuration},
    {{}, take_memory_setting},
};
constexpr Step deploy_after_link[] = {
    {{}, copy_session},
    {{}, unlock_client},
    // The files, without the lock (the sync takes it around each request).
    {{}, start_server_list_download},
    {"sync_full_profile", sync_client},
    {"ensure_root_jars", fetch_root_jars},
    {"ensure_java", install_java},
    {"ensure_launcher_runtime", fetch_launcher_runtime},
    {"ensure_assets", fetch_assets},
    {"ensure_servers", write_server_list},
    // The game.
    {{}, refresh_before_launch},
    {{}, announce_launch},
    {"launch_game", start_game},
    {{}, start_watch},
};
constexpr std::span<const Step> deploy_steps[] = {deploy_before_link, link_steps,
                                                  deploy_after_link};

// Repair: the same preparation with every file verified, a fresh server list, no game.
constexpr Step repair_before_link[] = {
    {{}, resolve_data_dir},
    {{}, running_game_guard},
    {"load_config", load_configuration},
};
constexpr Step repair_after_link[] = {
    {{}, unlock_client},
    {{}, start_server_list_download},
    {"sync_full_profile", sync_client},
    {{}, remove_server_list},
    {"ensure_root_jars", fetch_root_jars},
    {"ensure_java", install_java},
    {"ensure_launcher_runtime", fetch_launcher_runtime},
    {"ensure_assets", fetch_assets},
    {"ensure_servers", write_server_list},
};
constexpr std::span<const Step> repair_steps[] = {repair_before_link, link_steps,
                                                  repair_after_link};

// Runs the steps in order; the first answer ends the run with the lock released. A deploy
// reports a named step's failure on standard error and in the failure file.
runtime::Task<Result<Ok, std::string>> run_steps(DeployRun& run,
                                                 std::span<const std::span<const Step>> parts) {
    for (const auto& part : parts) {
        for (const Step& step : part) {
            StepOutcome answer = co_await step.run(run);
            if (!answer) continue;
            run.client.reset();
            if (run.is_deploy() && !step.name.empty()) {
                co_return fail(record_step_failure(step.name, std::move(*answer)));
            }
            co_return fail(std::move(*answer));
        }
    }
    co_return Ok{};
}

}  // namespace

runtime::Task<Result<Ok, std::string>> gravit_deploy(DeployServices services,
                                                     DeployRequest request) {
    DeployRun run;
    run.kind = RunKind::Deploy;
    run.services = std::move(services);
    run.request = std::move(request);
    co_return co_await run_steps(run, deploy_steps);
}

runtime::Task<Result<Ok, std::string>> gravit_repair(DeployServices services,
                                                     std::optional<std::string> profile_uuid) {
    DeployRun run;
    run.kind = RunKind::Repair;
    run.services = std::move(services);
    run.request.profile_uuid = std::move(profile_uuid);
    co_return co_await run_steps(run, repair_steps);
}

}  // namespace quorvane::deploy
