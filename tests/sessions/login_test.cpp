// Sign-in methods, sign-in, and what a refused sign-in leaves behind.
#include <regex>

#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

using gravit::gravit_get_auth_methods;
using gravit::gravit_login;
using nlohmann::json;

TEST_F(SessionTest, SignInWithEachOfferedMethod) {
    peer.control({{"auth_methods",
                   {{{"name", "std"}, {"displayName", "Password"}},
                    {{"name", "site"}, {"displayName", "Site account"}}}}});
    auto lock = make_lock();
    auto methods = run(rt, gravit_get_auth_methods(lock));
    ASSERT_TRUE(methods) << methods.error();
    EXPECT_EQ(json::parse(json_text(*methods)),
              json::parse(R"([{"id":"std","name":"Password"},{"id":"site","name":"Site account"}])"));

    int connections = peer.next("connection").at("conn");
    for (const auto& method : *methods) {
        SCOPED_TRACE(method.id);
        auto session = run(rt, gravit_login(lock, "demo", "demo", method.id));
        ASSERT_TRUE(session) << session.error();
        EXPECT_EQ(session->username, "demo");
        EXPECT_EQ(session->authId, method.id);
        ASSERT_TRUE(session->oauth);
        EXPECT_FALSE(session->oauth->refreshToken) << "the refresh token stays native";

        // The store keeps the whole session, refresh token included.
        auto kept = stored();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->accessToken, session->accessToken);
        EXPECT_TRUE(kept->oauth && kept->oauth->refreshToken);

        // A fresh connection and handshake, then "auth" with its fields in key order.
        EXPECT_EQ(peer.next("connection").at("conn"), ++connections);
        auto frame = next_frame("auth");
        std::string raw = frame.dump();
        EXPECT_TRUE(std::regex_search(
            raw, std::regex(R"re(^\{"authType":"CLIENT","auth_id":"[a-z]+","getSession":false,)re"
                            R"re("login":"demo","password":\{"password":"demo","type":"plain"\},)re"
                            R"re("requestUUID":"[0-9a-f-]+","type":"auth"\}$)re")))
            << "frame keys";
    }
    auto held = run(rt, gravit::gravit_get_session(lock));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->authId, "site");
}

TEST_F(SessionTest, AuthMethodListRules) {
    peer.control({{"on", "getAvailabilityAuth"},
                  {"times", 1},
                  {"reply",
                   {{"list",
                     {{{"name", "std"}, {"displayName", "Password"}},
                      {{"displayName", "nameless"}},
                      {{"name", 7}},
                      {{"name", "oauth"}},
                      {{"name", "x"}, {"displayName", ""}}}}}}});
    auto lock = make_lock();
    auto methods = run(rt, gravit_get_auth_methods(lock));
    ASSERT_TRUE(methods) << methods.error();
    EXPECT_EQ(json_text(*methods),
              R"([{"id":"std","name":"Password"},{"id":"oauth","name":"oauth"},{"id":"x","name":""}])");

    // A live connection: the probe and the list are two requests.
    peer.control({{"on", "getAvailabilityAuth"}, {"times", 2}, {"reply", json::object()}});
    auto missing = run(rt, gravit_get_auth_methods(lock));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Auth: Invalid auth list");
}

struct RefusalCase {
    const char* name;
    json rule;       // how the stand-in answers "auth" (empty: its own accounts decide)
    const char* login;
    const char* password;
    const char* auth_id;
    const char* error;
};

TEST_F(SessionTest, RefusedSignInReachesThePageAndKeepsTheSignedInSession) {
    const RefusalCase cases[] = {
        {"wrong password", {}, "demo", "nope", "std", "Auth: auth.wrongpassword"},
        {"unknown method", {}, "demo", "demo", "totp", "Auth: auth.methodnotfound"},
        {"unknown player", {}, "ghost", "demo", "std", "Auth: auth.usernotfound"},
        {"server fault", {{"error", "Unexpected server error"}}, "demo", "demo", "std",
         "WebSocket: Unexpected server error"},
        {"no profile", {{"reply", {{"accessToken", "t"}}}}, "demo", "demo", "std",
         "Auth: No playerProfile"},
        {"odd profile", {{"reply", {{"playerProfile", {{"username", 5}}}, {"accessToken", "t"}}}},
         "demo", "demo", "std", "JSON: invalid type: integer `5`, expected a string"},
        {"numeric token",
         {{"reply",
           {{"playerProfile", {{"username", "a"}, {"uuid", "b"}}},
            {"accessToken", 5},
            {"oauth", {{"accessToken", "o"}}}}}},
         "demo", "demo", "std", "Auth: No accessToken"},
    };
    auto lock = make_lock();
    const auto before = sign_in_demo(lock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.rule.empty()) {
            json rule = c.rule;
            rule["on"] = "auth";
            rule["times"] = 1;
            peer.control(rule);
        }
        auto session = run(rt, gravit_login(lock, c.login, c.password, c.auth_id));
        ASSERT_FALSE(session);
        EXPECT_TRUE(std::string(session.error()).starts_with(c.error)) << session.error();
        EXPECT_EQ(stored()->accessToken, before.accessToken);
        EXPECT_EQ(run(rt, gravit::gravit_get_session(lock))->accessToken, before.accessToken);
    }
}

TEST(AuthReply, ExpiryInMillisecondsBecomesSecondsLeft) {
    auto reply = [](json oauth) {
        return json{{"playerProfile", {{"username", "a"}, {"uuid", "b"}}},
                    {"accessToken", "t"},
                    {"oauth", std::move(oauth)}};
    };
    const auto now = quorvane::unix_now();
    auto millis = gravit::parse_auth_result(
        reply({{"accessToken", "o"}, {"expire", 1'700'000'000'000}}), "std");
    ASSERT_TRUE(millis);
    EXPECT_NEAR(static_cast<double>(millis->oauth->expire), 1'700'000'000.0 - now, 2.0);
    auto at_floor = gravit::parse_auth_result(
        reply({{"accessToken", "o"}, {"expire", 1'000'000'000'000}}), "std");
    EXPECT_EQ(at_floor->oauth->expire, 1'000'000'000'000);
    auto seconds =
        gravit::parse_auth_result(reply({{"accessToken", "o"}, {"expire", 3600}}), "std");
    EXPECT_EQ(seconds->oauth->expire, 3600);
    EXPECT_NEAR(static_cast<double>(quorvane::remaining_validity(*seconds->oauth)), 3600.0, 2.0);
    auto odd = gravit::parse_auth_result(reply("not a pair"), "std");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->oauth);
    EXPECT_EQ(odd->authId, "std");
}

}  // namespace
}  // namespace quorvane::test
