#pragma once
// What a sync needs from the launcher around it: the LaunchServer link behind its lock, where
// progress reports go, and the pool for blocking work. The command layer fills it.
#include <functional>
#include <memory>

#include "gravit/session/session_commands.hpp"
#include "runtime/runtime.hpp"
#include "shared/deploy_progress.hpp"

namespace quorvane::gravit {

// Receives each "deploy-progress" report; the command layer makes it emit the event.
using DeployEmitter = std::function<void(const DeployProgress&)>;

struct SyncEnv {
    std::shared_ptr<GravitLock> gravit;
    DeployEmitter emit_deploy_progress;
    runtime::asio::thread_pool* pool = nullptr;
};

}  // namespace quorvane::gravit
