#pragma once
// What the file sync and the asset step need from a command: the LaunchServer link behind its
// lock, "deploy-progress" events through the application, and the pool for blocking work.
#include "gravit/sync/sync_env.hpp"
#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"

namespace quorvane::lib {

// Each report becomes one "deploy-progress" event with the report as its payload.
inline gravit::DeployEmitter emit_deploy_progress(AppHandle* app) {
    return [app](const DeployProgress& progress) {
        emit_event(*app, Event::DeployProgress, progress);
    };
}

inline gravit::SyncEnv sync_env(AppHandle* app, const AppState& state,
                                boost::asio::thread_pool* pool) {
    return gravit::SyncEnv{state.gravit, emit_deploy_progress(app), pool};
}

}  // namespace quorvane::lib
