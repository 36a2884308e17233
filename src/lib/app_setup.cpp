#include "lib/app_setup.hpp"

#include "discord/presence.hpp"

namespace quorvane::lib {

Result<void, std::string> app_setup(CommandEnv& env, WindowFactory& windows) {
    // Shortcut repair and the session refresh loop join here when the self-update and the
    // LaunchServer link provide them.
    if (!env.presence) return fail(std::string("the Discord presence is not registered"));
    discord::set_presence_kind(*env.presence, discord::PresenceKind::InLauncher, std::nullopt,
                               std::nullopt);
    env.runtime.spawn(discord::discord_presence_loop(env.presence));
    return windows.create_main_window();
}

void on_focus_gained(CommandEnv& env) {
    if (env.presence) discord::refresh_presence(*env.presence);
}

}  // namespace quorvane::lib
