#pragma once
// PLAY and repair: bring the chosen profile's client, runtimes, assets and server list in line
// with the LaunchServer, then (PLAY only) start the game and hand it to its watch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "game_process/game_events.hpp"
#include "game_process/watch.hpp"
#include "gravit/client/gravit_client.hpp"
#include "runtime/runtime.hpp"
#include "runtime/sync.hpp"
#include "shared/deploy_progress.hpp"
#include "shared/launcher_self_heal.hpp"
#include "shared/user_session.hpp"

namespace quorvane::deploy {

// What the command layer hands to a run.
struct DeployServices {
    std::shared_ptr<runtime::AsyncMutex<gravit::GravitClient>> gravit;
    std::shared_ptr<game_process::GamePidLock> game_pid;
    runtime::asio::thread_pool* pool = nullptr;
    // "deploy-progress" and "session-refreshed"; a failed delivery is theirs to drop.
    std::function<void(const DeployProgress&)> progress;
    std::function<void(const UserSession&)> session_refreshed;
    // The rich presence becomes "launching".
    std::function<void()> presence_launching;
    // The update that the LaunchServer's launcher check can demand; its answer is an error
    // text (success ends the process).
    LauncherSelfHeal self_heal;
    // Where the watch of a started game reports.
    std::shared_ptr<game_process::GameWatchSink> watch_sink;
    // The Adoptium API base of the Java runtime download.
    std::string adoptium_base;
};

struct DeployRequest {
    std::optional<std::string> profile_uuid;
    std::optional<std::uint32_t> ram_mb;
    bool skip_disk_check = false;
};

runtime::Task<Result<Ok, std::string>> gravit_deploy(DeployServices services,
                                                     DeployRequest request);
runtime::Task<Result<Ok, std::string>> gravit_repair(DeployServices services,
                                                     std::optional<std::string> profile_uuid);

}  // namespace quorvane::deploy
