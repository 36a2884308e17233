// Sign-in, session and profiles over the LaunchServer link; network diagnostics.
#include "auth_http/network_diagnostics.hpp"
#include "gravit/profile/profile_commands.hpp"
#include "gravit/session/restore_at_startup.hpp"
#include "gravit/session/session_commands.hpp"
#include "lib/command_table.hpp"
#include "lib/session_event.hpp"
#include "platform/credential_store.hpp"
#include "shared/user_session.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::task;

namespace {

runtime::Task<Result<RawJson, std::string>> diagnostics_command(boost::asio::thread_pool* pool) {
    auth_http::AuthHttpSettings settings;
    auto records = co_await auth_http::network_diagnostics(*pool, settings);
    if (!records) co_return fail(std::move(records).error());
    co_return RawJson{auth_http::write_diagnostics(*records)};
}

}  // namespace

void add_session_commands(std::vector<CommandEntry>& t) {
    t.push_back(task(
        "gravit_login",
        [](std::shared_ptr<AppState> s, std::string login, std::string password,
           std::string auth_id) {
            return gravit::gravit_login(s->gravit, std::move(login), std::move(password),
                                        std::move(auth_id));
        },
        State{}, Arg<std::string>{"login"}, Arg<std::string>{"password"},
        Arg<std::string>{"authId"}));
    t.push_back(task(
        "gravit_restore_session",
        [](AppHandle* app, std::shared_ptr<AppState> s) {
            return gravit::gravit_restore_session(s->gravit, *s->credentials,
                                                  session_refreshed_event(app));
        },
        App{}, State{}));
    t.push_back(task(
        "gravit_get_session",
        [](std::shared_ptr<AppState> s) { return gravit::gravit_get_session(s->gravit); },
        State{}));
    t.push_back(task(
        "gravit_import_legacy_session",
        [](std::shared_ptr<AppState> s, UserSession session) {
            return gravit::gravit_import_legacy_session(s->gravit, *s->credentials,
                                                        std::move(session));
        },
        State{}, Arg<UserSession>{"session"}));
    t.push_back(task(
        "gravit_logout",
        [](std::shared_ptr<AppState> s, std::shared_ptr<discord::DiscordPresence> presence) {
            return gravit::gravit_logout(s->gravit, presence.get());
        },
        State{}, Presence{}));
    t.push_back(task(
        "gravit_get_profiles",
        [](std::shared_ptr<AppState> s) { return gravit::gravit_get_profiles(s->gravit); },
        State{}));
    t.push_back(task(
        "gravit_get_auth_methods",
        [](std::shared_ptr<AppState> s) { return gravit::gravit_get_auth_methods(s->gravit); },
        State{}));
    t.push_back(task("network_diagnostics", diagnostics_command, Pool{}));
}

}  // namespace quorvane::lib
