// The project's site API: device report, news, accounts and administration.
#include "account/account_commands.hpp"
#include "admin/admin_commands.hpp"
#include "lib/command_table.hpp"
#include "lib/device_report.hpp"
#include "lib/news_feed.hpp"
#include "lib/session_source.hpp"
#include "platform/credential_store.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::task;

namespace {

using Pool_ = boost::asio::thread_pool*;
using AppState_ = std::shared_ptr<AppState>;
using OptText_ = std::optional<std::string>;
using OptId_ = std::optional<std::int64_t>;
using OptFlag_ = std::optional<bool>;

std::shared_ptr<auth_http::SessionSource> sessions_of(const AppState_& s) {
    return std::make_shared<ClientSessionSource>(s->gravit, s->credentials);
}

admin::AdminLink admin_link(const AppState_& s, Pool_ pool) {
    return {sessions_of(s), pool};
}

account::AccountLink account_link(Pool_ pool) {
    return {pool};
}

}  // namespace

void add_site_commands(std::vector<CommandEntry>& t) {
    using Text = Arg<std::string>;
    using OptText = Arg<OptText_>;
    using Id = Arg<std::int64_t>;
    using OptId = Arg<OptId_>;
    using OptFlag = Arg<OptFlag_>;
    using Flag = Arg<bool>;
    const Text token{"accessToken"};
    using std::string;

    t.push_back(task(
        "gravit_report_device",
        [](AppState_ s, Pool_ pool, string tok) {
            return gravit_report_device(sessions_of(s), *pool, std::move(tok));
        },
        State{}, Pool{}, token));
    t.push_back(task(
        "gravit_get_news", [](Pool_ pool) { return gravit_get_news(*pool); }, Pool{}));

    t.push_back(task(
        "account_register",
        [](Pool_ pool, string nickname, string email, string password, string confirm) {
            return account::account_register(account_link(pool), std::move(nickname),
                                             std::move(email), std::move(password),
                                             std::move(confirm));
        },
        Pool{}, Text{"nickname"}, Text{"email"}, Text{"password"}, Text{"passwordConfirm"}));
    t.push_back(task(
        "account_check_nickname",
        [](Pool_ pool, string nickname) {
            return account::account_check_nickname(account_link(pool), std::move(nickname));
        },
        Pool{}, Text{"nickname"}));
    t.push_back(task(
        "account_check_email",
        [](Pool_ pool, string email) {
            return account::account_check_email(account_link(pool), std::move(email));
        },
        Pool{}, Text{"email"}));
    t.push_back(task(
        "account_verification_status",
        [](Pool_ pool, OptText_ nickname, OptText_ email) {
            return account::account_verification_status(account_link(pool), std::move(nickname),
                                                        std::move(email));
        },
        Pool{}, OptText{"nickname"}, OptText{"email"}));
    t.push_back(task(
        "account_resend_verification",
        [](Pool_ pool, string email) {
            return account::account_resend_verification(account_link(pool), std::move(email));
        },
        Pool{}, Text{"email"}));
    t.push_back(task(
        "account_forgot_password",
        [](Pool_ pool, string email) {
            return account::account_forgot_password(account_link(pool), std::move(email));
        },
        Pool{}, Text{"email"}));

    t.push_back(task(
        "admin_get_me",
        [](AppState_ s, Pool_ pool, string tok) {
            return admin::admin_get_me(admin_link(s, pool), std::move(tok));
        },
        State{}, Pool{}, token));
    t.push_back(task(
        "admin_get_stats",
        [](AppState_ s, Pool_ pool, string tok) {
            return admin::admin_get_stats(admin_link(s, pool), std::move(tok));
        },
        State{}, Pool{}, token));
    t.push_back(task(
        "admin_list_users",
        [](AppState_ s, Pool_ pool, string tok, OptText_ search, OptId_ page) {
            return admin::admin_list_users(admin_link(s, pool), std::move(tok), std::move(search),
                                           page);
        },
        State{}, Pool{}, token, OptText{"search"}, OptId{"page"}));
    t.push_back(task(
        "admin_update_user",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id, OptFlag_ verified,
           OptFlag_ is_admin, OptFlag_ banned) {
            return admin::admin_update_user(admin_link(s, pool), std::move(tok), id,
                                            {verified, is_admin, banned});
        },
        State{}, Pool{}, token, Id{"id"}, OptFlag{"emailVerified"}, OptFlag{"isAdmin"},
        OptFlag{"isBanned"}));
    t.push_back(task(
        "admin_delete_user",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id) {
            return admin::admin_delete_user(admin_link(s, pool), std::move(tok), id);
        },
        State{}, Pool{}, token, Id{"id"}));
    t.push_back(task(
        "admin_revoke_user_sessions",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id) {
            return admin::admin_revoke_user_sessions(admin_link(s, pool), std::move(tok), id);
        },
        State{}, Pool{}, token, Id{"id"}));
    t.push_back(task(
        "admin_list_user_devices",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id) {
            return admin::admin_list_user_devices(admin_link(s, pool), std::move(tok), id);
        },
        State{}, Pool{}, token, Id{"id"}));
    t.push_back(task(
        "admin_list_sessions",
        [](AppState_ s, Pool_ pool, string tok, OptId_ user_id, OptId_ page) {
            return admin::admin_list_sessions(admin_link(s, pool), std::move(tok), user_id, page);
        },
        State{}, Pool{}, token, OptId{"userId"}, OptId{"page"}));
    t.push_back(task(
        "admin_revoke_session",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id) {
            return admin::admin_revoke_session(admin_link(s, pool), std::move(tok), id);
        },
        State{}, Pool{}, token, Id{"id"}));
    t.push_back(task(
        "admin_list_news",
        [](AppState_ s, Pool_ pool, string tok) {
            return admin::admin_list_news(admin_link(s, pool), std::move(tok));
        },
        State{}, Pool{}, token));
    t.push_back(task(
        "admin_create_news",
        [](AppState_ s, Pool_ pool, string tok, string tag, string title, string body,
           bool published) {
            return admin::admin_create_news(
                admin_link(s, pool), std::move(tok),
                {std::move(tag), std::move(title), std::move(body), published});
        },
        State{}, Pool{}, token, Text{"tag"}, Text{"title"}, Text{"body"}, Flag{"isPublished"}));
    t.push_back(task(
        "admin_update_news",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id, string tag, string title,
           string body, bool published) {
            return admin::admin_update_news(
                admin_link(s, pool), std::move(tok), id,
                {std::move(tag), std::move(title), std::move(body), published});
        },
        State{}, Pool{}, token, Id{"id"}, Text{"tag"}, Text{"title"}, Text{"body"},
        Flag{"isPublished"}));
    t.push_back(task(
        "admin_delete_news",
        [](AppState_ s, Pool_ pool, string tok, std::int64_t id) {
            return admin::admin_delete_news(admin_link(s, pool), std::move(tok), id);
        },
        State{}, Pool{}, token, Id{"id"}));
}

}  // namespace quorvane::lib
