#include "lib/deploy_binding.hpp"

#include "build_settings.hpp"
#include "lib/game_watch_sink.hpp"
#include "lib/self_update_binding.hpp"
#include "lib/session_event.hpp"

namespace quorvane::lib {

deploy::DeployServices deploy_services(AppHandle* app, std::shared_ptr<AppState> state,
                                       std::shared_ptr<discord::DiscordPresence> presence,
                                       boost::asio::thread_pool* pool) {
    deploy::DeployServices s;
    s.gravit = state->gravit;
    s.game_pid = state->game_pid;
    s.pool = pool;
    s.progress = [app](const DeployProgress& p) { emit_event(*app, Event::DeployProgress, p); };
    s.session_refreshed = session_refreshed_event(app);
    if (presence) {
        s.presence_launching = [presence] {
            discord::set_presence_kind(*presence, discord::PresenceKind::Launching, std::nullopt,
                                       std::nullopt);
        };
    }
    s.self_heal = launcher_self_heal(app, state, pool);
    s.watch_sink = game_watch_sink(*app, presence);
    s.adoptium_base = std::string(build::adoptium_base);
    return s;
}

}  // namespace quorvane::lib
