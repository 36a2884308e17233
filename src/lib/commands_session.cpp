// Sign-in, session and profiles over the LaunchServer link; network diagnostics.
#include "gravit/session/user_session.hpp"
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::pending_task;

void add_session_commands(std::vector<CommandEntry>& t) {
    t.push_back(pending_task("gravit_login", State{}, Arg<std::string>{"login"},
                             Arg<std::string>{"password"}, Arg<std::string>{"authId"}));
    t.push_back(pending_task("gravit_restore_session", App{}, State{}));
    t.push_back(pending_task("gravit_get_session", State{}));
    t.push_back(pending_task("gravit_import_legacy_session", State{},
                             Arg<gravit::UserSession>{"session"}));
    t.push_back(pending_task("gravit_logout", State{}, Presence{}));
    t.push_back(pending_task("gravit_get_profiles", State{}));
    t.push_back(pending_task("gravit_get_auth_methods", State{}));
    t.push_back(pending_task("network_diagnostics"));
}

}  // namespace quorvane::lib
