// The thirteen administration commands against the stand-in site API and its store: the paths,
// queries and bodies they send, whose token they send, and what reaches the page.
#include <gtest/gtest.h>

#include <functional>

#include "admin/admin_commands.hpp"
#include "site_peer.hpp"

namespace quorvane::admin {
namespace {

using test::HeldTokenSource;
using test::SiteStandInTest;
using Json = nlohmann::json;

class AdminCommands : public SiteStandInTest {
protected:
    void SetUp() override {
        SiteStandInTest::SetUp();
        add("add_session", {{"username", "demo"}, {"access_token", admin_token}});
    }

    AdminLink link(std::optional<std::string> held = std::nullopt) {
        return {std::make_shared<HeldTokenSource>(std::move(held)), &rt.blocking_pool(), {}};
    }

    template <class T>
    std::string answer(AdminResult<T> task) {
        return outcome(std::move(task));
    }

    const std::string admin_token = "admin-token-0123456789";
};

// The bodies' key order is their tables', not the members' nor an alphabet's.
TEST(AdminBodies, KeysInTheirFixedOrder) {
    EXPECT_EQ(news_body({"tag", "title", "", true}),
              R"({"body":"","is_published":true,"tag":"tag","title":"title"})");
    EXPECT_EQ(user_flags_body({std::nullopt, false, std::nullopt}),
              R"({"email_verified":null,"is_admin":false,"is_banned":null})");
}

TEST_F(AdminCommands, PathsQueriesAndBodies) {
    const std::string tok = "  " + admin_token + "\t";
    struct Case {
        const char* what;
        std::function<std::string()> run;
        const char* method;
        std::string path;
        Json body_keys;  // null: no body
        Json body;
        std::string answer_prefix;
    };
    const Case cases[] = {
        {"me", [&] { return answer(admin_get_me(link(), tok)); }, "GET", "/api/admin/me", nullptr,
         nullptr, R"(={"is_admin":true,"username":"demo"})"},
        {"stats", [&] { return answer(admin_get_stats(link(), tok)); }, "GET", "/api/admin/stats",
         nullptr, nullptr, R"(={"users_total":3,)"},
        {"users, nothing", [&] { return answer(admin_list_users(link(), tok, {}, {})); }, "GET",
         "/api/admin/users", nullptr, nullptr, R"(={"items":[{"id":1,"username":"demo",)"},
        {"users, blank search",
         [&] { return answer(admin_list_users(link(), tok, " \u3000 ", 2)); }, "GET",
         "/api/admin/users?page=2", nullptr, nullptr, R"(={"items":[],"page":2,"total":3})"},
        {"users, Cyrillic", [&] { return answer(admin_list_users(link(), tok, " Дом 1 ", 1)); },
         "GET", "/api/admin/users?search=%D0%94%D0%BE%D0%BC%201&page=1", nullptr, nullptr,
         R"(={"items":[],"page":1,"total":0})"},
        {"users, plus and tilde",
         [&] { return answer(admin_list_users(link(), tok, "a+b c~d", {})); }, "GET",
         "/api/admin/users?search=a%2Bb%20c~d", nullptr, nullptr, "="},
        {"users, unreserved", [&] { return answer(admin_list_users(link(), tok, "player_99", 0)); },
         "GET", "/api/admin/users?search=player_99&page=0", nullptr, nullptr, "="},
        {"users, percent and ampersand",
         [&] { return answer(admin_list_users(link(), tok, "50%&x=1", -1)); }, "GET",
         "/api/admin/users?search=50%25%26x%3D1&page=-1", nullptr, nullptr, "="},
        {"update, no flags", [&] { return answer(admin_update_user(link(), tok, 2, {})); }, "PATCH",
         "/api/admin/users/2", Json{"email_verified", "is_admin", "is_banned"},
         Json{{"email_verified", nullptr}, {"is_admin", nullptr}, {"is_banned", nullptr}},
         R"(={"id":2,"username":"steve","email":"steve@quorvane.localhost",)"},
        {"update, negative id",
         [&] {
             return answer(admin_update_user(link(), tok, -3, {{}, {}, true}));
         },
         "PATCH", "/api/admin/users/-3", Json{"email_verified", "is_admin", "is_banned"},
         Json{{"email_verified", nullptr}, {"is_admin", nullptr}, {"is_banned", true}},
         "!Пользователь не найден."},
        {"own admin flag",
         [&] {
             return answer(admin_update_user(link(), tok, 1, {{}, false, {}}));
         },
         "PATCH", "/api/admin/users/1", Json{"email_verified", "is_admin", "is_banned"},
         Json{{"email_verified", nullptr}, {"is_admin", false}, {"is_banned", nullptr}},
         "!Нельзя снять права админа у себя."},
        {"revoke user sessions", [&] { return answer(admin_revoke_user_sessions(link(), tok, 3)); },
         "POST", "/api/admin/users/3/revoke-sessions", Json::array(), Json::object(), "=null"},
        {"devices", [&] { return answer(admin_list_user_devices(link(), tok, 2)); }, "GET",
         "/api/admin/users/2/devices", nullptr, nullptr, R"(={"items":[],"suspicious":false})"},
        {"delete self", [&] { return answer(admin_delete_user(link(), tok, 1)); }, "DELETE",
         "/api/admin/users/1", nullptr, nullptr, "!Нельзя удалить свой аккаунт."},
        {"sessions, nothing", [&] { return answer(admin_list_sessions(link(), tok, {}, {})); },
         "GET", "/api/admin/sessions", nullptr, nullptr, R"(={"items":[{"id":1,)"},
        {"sessions, page", [&] { return answer(admin_list_sessions(link(), tok, {}, 3)); }, "GET",
         "/api/admin/sessions?page=3", nullptr, nullptr, R"(={"items":[],"page":3,)"},
        {"sessions, user and page", [&] { return answer(admin_list_sessions(link(), tok, 42, 1)); },
         "GET", "/api/admin/sessions?user_id=42&page=1", nullptr, nullptr,
         R"(={"items":[],"page":1,"total":0})"},
        {"sessions, negative user",
         [&] { return answer(admin_list_sessions(link(), tok, -5, {})); }, "GET",
         "/api/admin/sessions?user_id=-5", nullptr, nullptr, "="},
        {"revoke missing session", [&] { return answer(admin_revoke_session(link(), tok, 17)); },
         "DELETE", "/api/admin/sessions/17", nullptr, nullptr, "!Сессия не найдена."},
        {"news", [&] { return answer(admin_list_news(link(), tok)); }, "GET", "/api/admin/news",
         nullptr, nullptr, R"(=[{"id":1,"tag":"Обновление",)"},
        {"create, blanks kept",
         [&] {
             return answer(admin_create_news(link(), tok, {"t", "  Title  ", "", false}));
         },
         "POST", "/api/admin/news", Json{"body", "is_published", "tag", "title"},
         Json{{"body", ""}, {"is_published", false}, {"tag", "t"}, {"title", "  Title  "}},
         "!Заполните все поля новости."},
        {"update missing news",
         [&] {
             return answer(admin_update_news(link(), tok, -1, {"a", "b", "c", true}));
         },
         "PUT", "/api/admin/news/-1", Json{"body", "is_published", "tag", "title"},
         Json{{"body", "c"}, {"is_published", true}, {"tag", "a"}, {"title", "b"}},
         "!Новость не найдена."},
        {"delete news", [&] { return answer(admin_delete_news(link(), tok, 3)); }, "DELETE",
         "/api/admin/news/3", nullptr, nullptr, "=null"},
        {"delete user", [&] { return answer(admin_delete_user(link(), tok, 3)); }, "DELETE",
         "/api/admin/users/3", nullptr, nullptr, "=null"},
    };
    for (const auto& c : cases) {
        const std::string got = c.run();
        EXPECT_TRUE(got.starts_with(c.answer_prefix)) << c.what << ": " << got;
        auto seen = next_request();
        EXPECT_EQ(seen.at("method"), c.method) << c.what;
        EXPECT_EQ(seen.at("path"), c.path) << c.what;
        EXPECT_EQ(seen.at("bearer_user"), "demo") << c.what;
        EXPECT_EQ(seen.at("bearer_sha256"), test::sha256_hex(admin_token)) << c.what;
        EXPECT_EQ(seen.at("body_keys"), c.body_keys) << c.what;
        if (!c.body.is_null()) {
            EXPECT_EQ(seen.at("body"), c.body) << c.what;
        }
        EXPECT_EQ(seen.at("content_type"),
                  c.body.is_null() ? Json(nullptr) : Json("application/json"))
            << c.what;
    }
    // What the store holds afterwards: the news item and the user are gone.
    auto store = dump();
    EXPECT_EQ(store.at("news").size(), 2u);
    EXPECT_EQ(store.at("users").size(), 2u);
}

TEST_F(AdminCommands, OtherSessionsTokensNeverReachThePageWhole) {
    auto steve = add("add_session", {{"username", "steve"},
                                     {"access_token", "steve-secret-token-abcd"},
                                     {"mac_address", "AA:BB:CC:DD:EE:01"}})
                     .at("session");
    auto r = test::run_task(rt, admin_list_sessions(link(), admin_token, {}, {}));
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_EQ(r->items.size(), 4u);  // two seeded, the administrator's and steve's new one
    const std::string page = json::to_json(*r);
    for (const auto& row : r->items) EXPECT_NE(row.access_token.find("…"), std::string::npos);
    EXPECT_EQ(page.find("steve-secret-token-abcd"), std::string::npos);
    EXPECT_NE(page.find(R"("access_token":"steve-…abcd","server_id":null)"), std::string::npos)
        << page;
    EXPECT_EQ(page.find(admin_token), std::string::npos);
    (void)steve;
}

TEST_F(AdminCommands, TokenFromTheArgumentElseTheSessionElseNothingSent) {
    // A blank argument: the held session's token.
    EXPECT_EQ(answer(admin_get_me(link(admin_token), " ")),
              R"(={"is_admin":true,"username":"demo"})");
    EXPECT_EQ(next_request().at("bearer_sha256"), test::sha256_hex(admin_token));
    // An argument that is not blank wins without looking at the session.
    auto source = std::make_shared<HeldTokenSource>("held");
    EXPECT_EQ(answer(admin_get_stats({source, &rt.blocking_pool(), {}}, "unknown-token")),
              "!Сессия истекла. Войдите снова.");  // the site's "unauthorized"
    EXPECT_EQ(source->consulted, 0);
    EXPECT_EQ(next_request().at("bearer_sha256"), test::sha256_hex("unknown-token"));
    // No token anywhere: the same text and no request.
    EXPECT_EQ(answer(admin_list_news(link(), "")), "!Сессия истекла. Войдите снова.");
    EXPECT_EQ(answer(admin_delete_user(link(), "\n", 5)), "!Сессия истекла. Войдите снова.");
    expect_nothing_sent();
}

TEST_F(AdminCommands, PlayersWhoAreNotAdministrators) {
    add("add_session", {{"username", "steve"}, {"access_token", "steve-token"}});
    EXPECT_EQ(answer(admin_get_me(link(), "steve-token")),
              R"(={"is_admin":false,"username":"steve"})");
    EXPECT_EQ(answer(admin_get_stats(link(), "steve-token")), "!Нет прав администратора.");
}

TEST_F(AdminCommands, ChangesReachTheStore) {
    control(site, {{"record", false}});
    // Ban steve: his sessions end with it.
    auto banned = answer(admin_update_user(link(), admin_token, 2, {{}, {}, true}));
    EXPECT_TRUE(banned.starts_with(R"(={"id":2,"username":"steve")")) << banned;
    EXPECT_NE(banned.find(R"("is_banned":true)"), std::string::npos);
    auto created = test::run_task(
        rt,
        admin_create_news(link(), admin_token, {"Тег", "Заголовок", "Текст \"в кавычках\"", true}));
    ASSERT_TRUE(created.has_value()) << created.error();
    auto updated = test::run_task(
        rt, admin_update_news(link(), admin_token, created->id, {"Тег", "Новый", "Текст", false}));
    ASSERT_TRUE(updated.has_value()) << updated.error();
    EXPECT_EQ(updated->title, "Новый");
    EXPECT_FALSE(updated->is_published);

    auto store = dump();
    for (const auto& user : store.at("users")) {
        if (user.at("username") == "steve") {
            EXPECT_EQ(user.at("is_banned"), true);
        }
    }
    for (const auto& session : store.at("sessions")) EXPECT_NE(session.at("username"), "steve");
    EXPECT_EQ(store.at("news").back().at("title"), "Новый");
    EXPECT_EQ(store.at("news").back().at("body"), "Текст");
}

}  // namespace
}  // namespace quorvane::admin
