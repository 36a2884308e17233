#pragma once
// Deploy and repair as the commands reach them: progress, session and presence changes as page
// events and presence states, the self-heal update, and the game watch's reports.
#include <memory>

#include "deploy/deploy.hpp"
#include "discord/presence.hpp"
#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"

namespace quorvane::lib {

// `presence` may be empty (repair leaves the presence alone).
deploy::DeployServices deploy_services(AppHandle* app, std::shared_ptr<AppState> state,
                                       std::shared_ptr<discord::DiscordPresence> presence,
                                       boost::asio::thread_pool* pool);

}  // namespace quorvane::lib
