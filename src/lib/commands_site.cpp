// The project's site API: device report, news, accounts and administration.
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::pending_task;

void add_site_commands(std::vector<CommandEntry>& t) {
    using Text = Arg<std::string>;
    using OptText = Arg<std::optional<std::string>>;
    using Id = Arg<std::int64_t>;
    using OptId = Arg<std::optional<std::int64_t>>;
    using OptFlag = Arg<std::optional<bool>>;
    using Flag = Arg<bool>;
    const Text token{"accessToken"};

    t.push_back(pending_task("gravit_report_device", State{}, token));
    t.push_back(pending_task("gravit_get_news"));
    t.push_back(pending_task("account_register", Text{"nickname"}, Text{"email"}, Text{"password"},
                             Text{"passwordConfirm"}));
    t.push_back(pending_task("account_check_nickname", Text{"nickname"}));
    t.push_back(pending_task("account_check_email", Text{"email"}));
    t.push_back(pending_task("account_verification_status", OptText{"nickname"}, OptText{"email"}));
    t.push_back(pending_task("account_resend_verification", Text{"email"}));
    t.push_back(pending_task("account_forgot_password", Text{"email"}));
    t.push_back(pending_task("admin_get_me", State{}, token));
    t.push_back(pending_task("admin_get_stats", State{}, token));
    t.push_back(pending_task("admin_list_users", State{}, token, OptText{"search"}, OptId{"page"}));
    t.push_back(pending_task("admin_update_user", State{}, token, Id{"id"}, OptFlag{"emailVerified"},
                             OptFlag{"isAdmin"}, OptFlag{"isBanned"}));
    t.push_back(pending_task("admin_delete_user", State{}, token, Id{"id"}));
    t.push_back(pending_task("admin_revoke_user_sessions", State{}, token, Id{"id"}));
    t.push_back(pending_task("admin_list_user_devices", State{}, token, Id{"id"}));
    t.push_back(pending_task("admin_list_sessions", State{}, token, OptId{"userId"}, OptId{"page"}));
    t.push_back(pending_task("admin_revoke_session", State{}, token, Id{"id"}));
    t.push_back(pending_task("admin_list_news", State{}, token));
    t.push_back(pending_task("admin_create_news", State{}, token, Text{"tag"}, Text{"title"},
                             Text{"body"}, Flag{"isPublished"}));
    t.push_back(pending_task("admin_update_news", State{}, token, Id{"id"}, Text{"tag"},
                             Text{"title"}, Text{"body"}, Flag{"isPublished"}));
    t.push_back(pending_task("admin_delete_news", State{}, token, Id{"id"}));
}

}  // namespace quorvane::lib
