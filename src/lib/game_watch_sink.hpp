#pragma once
// The game watch's reports delivered as page events and rich-presence changes.
#include <memory>

#include "discord/presence.hpp"
#include "game_process/game_events.hpp"
#include "lib/app_handle.hpp"

namespace quorvane::lib {

std::shared_ptr<game_process::GameWatchSink> game_watch_sink(
    AppHandle& app, std::shared_ptr<discord::DiscordPresence> presence);

}  // namespace quorvane::lib
