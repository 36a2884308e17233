#pragma once
// One run of deploy or repair: the values it works with, owned by the run and dropped at its
// end, and the shape of its steps.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/launcher_config.hpp"
#include "deploy/deploy.hpp"
#include "game_process/game_log.hpp"
#include "gravit/download/early_download.hpp"
#include "gravit/profile/client_profile.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "launch/launch_dirs.hpp"
#include "platform/spawn.hpp"

namespace quorvane::deploy {

enum class RunKind { Deploy, Repair };

struct DeployRun {
    RunKind kind = RunKind::Deploy;
    DeployServices services;
    DeployRequest request;

    std::filesystem::path data_dir;
    config::LauncherConfig config;
    std::uint32_t memory_mb = 0;
    bool skip_disk_check = false;
    // Held from the re-applied settings to the completed profile, and around the last refresh.
    std::optional<runtime::AsyncMutex<gravit::GravitClient>::Guard> client;

    std::string profile_uuid;
    gravit::ClientProfile profile;  // the run's copy, completed from the server
    std::optional<UserSession> session;
    std::string web_base;
    std::string folder_name;
    launch::LaunchDirs dirs;

    // Downloads whose failure the run tolerates, started ahead of their steps so that their
    // waits pass during the other steps; each step takes its outcome in its turn.
    std::shared_ptr<gravit::StagingFolder> staging;
    std::shared_ptr<gravit::EarlyDownload> early_servers;
    gravit::RootJarDownloads early_root_jars;

    game_process::LogCursor log_before_launch;
    std::optional<platform::ChildProcess> game;

    bool is_deploy() const { return kind == RunKind::Deploy; }
};

// A step either lets the run go on (none) or ends it with the run's answer.
using StepOutcome = std::optional<std::string>;
using StepFn = runtime::Task<StepOutcome> (*)(DeployRun&);

struct Step {
    // A failure of a named step is reported (deploy only) under this name; an unnamed step's
    // answer is only answered.
    std::string_view name;
    StepFn run;
};

// The steps, each in the file named after its part of the run.

// deploy_local_steps.cpp
runtime::Task<StepOutcome> set_presence_launching(DeployRun& run);
runtime::Task<StepOutcome> resolve_data_dir(DeployRun& run);
runtime::Task<StepOutcome> running_game_guard(DeployRun& run);
runtime::Task<StepOutcome> make_data_dir(DeployRun& run);
runtime::Task<StepOutcome> make_clients_dir(DeployRun& run);
runtime::Task<StepOutcome> make_assets_dir(DeployRun& run);
runtime::Task<StepOutcome> make_java_dir(DeployRun& run);
runtime::Task<StepOutcome> make_runtime_dir(DeployRun& run);
runtime::Task<StepOutcome> load_configuration(DeployRun& run);
runtime::Task<StepOutcome> take_memory_setting(DeployRun& run);

// deploy_link_steps.cpp
runtime::Task<StepOutcome> lock_client(DeployRun& run);
runtime::Task<StepOutcome> unlock_client(DeployRun& run);
runtime::Task<StepOutcome> apply_settings(DeployRun& run);
runtime::Task<StepOutcome> close_connection(DeployRun& run);
runtime::Task<StepOutcome> connect(DeployRun& run);
runtime::Task<StepOutcome> require_session(DeployRun& run);
runtime::Task<StepOutcome> refresh_and_announce(DeployRun& run);
runtime::Task<StepOutcome> authenticate(DeployRun& run);
runtime::Task<StepOutcome> fetch_profile_list(DeployRun& run);
runtime::Task<StepOutcome> require_profiles(DeployRun& run);
runtime::Task<StepOutcome> choose_profile(DeployRun& run);
runtime::Task<StepOutcome> select_on_server(DeployRun& run);
runtime::Task<StepOutcome> copy_profile(DeployRun& run);
runtime::Task<StepOutcome> complete_profile(DeployRun& run);
runtime::Task<StepOutcome> copy_session(DeployRun& run);
runtime::Task<StepOutcome> refresh_before_launch(DeployRun& run);

// deploy_file_steps.cpp
runtime::Task<StepOutcome> start_server_list_download(DeployRun& run);
runtime::Task<StepOutcome> sync_client(DeployRun& run);
runtime::Task<StepOutcome> remove_server_list(DeployRun& run);
runtime::Task<StepOutcome> fetch_root_jars(DeployRun& run);
runtime::Task<StepOutcome> install_java(DeployRun& run);
runtime::Task<StepOutcome> fetch_launcher_runtime(DeployRun& run);
runtime::Task<StepOutcome> fetch_assets(DeployRun& run);
runtime::Task<StepOutcome> write_server_list(DeployRun& run);

// deploy_launch_steps.cpp
runtime::Task<StepOutcome> announce_launch(DeployRun& run);
runtime::Task<StepOutcome> start_game(DeployRun& run);
runtime::Task<StepOutcome> start_watch(DeployRun& run);

}  // namespace quorvane::deploy
