#include "lib/app_setup.hpp"

#include "discord/presence.hpp"
#include "discord/presence_loop.hpp"
#include "lib/session_event.hpp"
#include "update_runner/shortcuts.hpp"

namespace quorvane::lib {

Result<void, std::string> app_setup(CommandEnv& env, WindowFactory& windows,
                                    SetupSettings settings) {
    update_runner::repair_shortcuts();
    if (!env.presence) return fail(std::string("the Discord presence is not registered"));
    discord::set_presence_kind(*env.presence, discord::PresenceKind::InLauncher, std::nullopt,
                               std::nullopt);
    env.runtime.spawn(discord::discord_presence_loop(env.presence));
    if (env.state) {
        env.runtime.spawn(gravit::session_refresh_loop(
            env.state->gravit, session_refreshed_event(&env.app), settings.session_refresh));
    }
    return windows.create_main_window();
}

void on_focus_gained(CommandEnv& env) {
    if (env.presence) discord::refresh_presence(*env.presence);
}

}  // namespace quorvane::lib
