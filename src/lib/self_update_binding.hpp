#pragma once
// The self-update as the commands and the deploy pipeline reach it: its context bound to the
// application (progress events, the end of the process), the LaunchServer link and the runner.
#include <memory>

#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "self_update/orchestration.hpp"
#include "self_update/update_context.hpp"
#include "shared/launcher_self_heal.hpp"

namespace quorvane::lib {

self_update::UpdateContext update_context(AppHandle* app, std::shared_ptr<AppState> state,
                                          boost::asio::thread_pool* pool);

// What the deploy and repair commands hand to the pipeline.
LauncherSelfHeal launcher_self_heal(AppHandle* app, std::shared_ptr<AppState> state,
                                    boost::asio::thread_pool* pool);

runtime::Task<Result<self_update::EnsureUpdateResult, std::string>> ensure_launcher_updated_command(
    self_update::UpdateContext ctx);

}  // namespace quorvane::lib
