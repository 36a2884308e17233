#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shared/user_session.hpp"

namespace quorvane::gravit {
namespace {

TEST(UserSessionRecord, WritesEveryKeyCompactlyAndReadsBack) {
    UserSession s{"Steve", "u-1", "tok/\"1\"", "std", OAuthToken{"oa", std::nullopt, -5}};
    std::string text = write_user_session(s);
    EXPECT_EQ(text,
              R"({"username":"Steve","uuid":"u-1","accessToken":"tok/\"1\"","authId":"std",)"
              R"("oauth":{"accessToken":"oa","refreshToken":null,"expire":-5}})");
    auto back = parse_user_session(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(write_user_session(*back), text);
    s.oauth.reset();
    EXPECT_EQ(write_user_session(s),
              R"({"username":"Steve","uuid":"u-1","accessToken":"tok/\"1\"","authId":"std","oauth":null})");
}

struct Case {
    const char* text;
    const char* outcome;  // "ok" or the error text
};

TEST(UserSessionRecord, ReadingRules) {
    const Case cases[] = {
        {R"({"username":"a","uuid":"b","accessToken":"c","authId":"d"})", "ok"},
        {R"({"username":"a","uuid":"b","accessToken":"c","authId":"d","oauth":{"accessToken":"x"}})", "ok"},
        {R"({"username":"a","uuid":"b","accessToken":"c","authId":"d","access_token":"z"})", "ok"},
        {"{\"username\":\"a\",\"uuid\":\"b\",\"accessToken\":\"c\",\"authId\":\"d\"}\n", "ok"},
        {R"(["a","b","c","d",null])", "ok"},
        {R"({"username":"a","uuid":"b","accessToken":"c","authId":"d","oauth":{"accessToken":"x","expire":1.5}})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 97"},
        {R"({"username":"a","uuid":"b","accessToken":"c","authId":"d","oauth":{"accessToken":"x","expire":"5"}})",
         "invalid type: string \"5\", expected i64 at line 1 column 97"},
        {R"({"username":"a","uuid":"b","access_token":"c","auth_id":"d"})",
         "missing field `accessToken` at line 1 column 60"},
        {R"({"username":null,"uuid":"b","accessToken":"c","authId":"d"})",
         "invalid type: null, expected a string at line 1 column 16"},
        {R"(["a","b","c","d"])", "invalid length 4, expected struct UserSession with 5 elements at line 1 column 17"},
        {R"(["a","b","c","d",null,1])", "trailing characters at line 1 column 23"},
        {"{\"username\":\"a\",\"uuid\":\"b\",\"accessToken\":\"c\",\"authId\":\"d\"}x",
         "trailing characters at line 1 column 59"},
        {R"({"username":"a","username":"a","uuid":"b","accessToken":"c","authId":"d"})",
         "duplicate field `username` at line 1 column 26"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct UserSession at line 1 column 4"},
    };
    for (const auto& c : cases) {
        auto r = parse_user_session(c.text);
        if (std::string(c.outcome) == "ok") {
            EXPECT_TRUE(r) << c.text << " -> " << r.error().text();
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error().text(), c.outcome) << c.text;
        }
    }
}

TEST(UserSessionRecord, OAuthPositionalFormMayLeaveOffDefaults) {
    auto t = oauth_token_from_value(nlohmann::json::parse(R"(["x"])"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->expire, 0);
    EXPECT_FALSE(t->refreshToken);
    auto empty = oauth_token_from_value(nlohmann::json::array());
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "invalid length 0, expected struct OAuthToken with 3 elements");
}

// A parsed value knows its length: a longer array fails on it, where text stops at the extra
// element ("trailing characters", above).
TEST(UserSessionRecord, LongerArrayFromAParsedValue) {
    auto long_session = nlohmann::json::parse(R"(["a","b","c","d",["x",null,0,7],1])");
    auto session = user_session_from_value(long_session);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().message, "invalid length 4, expected fewer elements in array");
    long_session[4] = nullptr;
    session = user_session_from_value(long_session);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().message, "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(player_profile_from_value(nlohmann::json::parse(R"(["u","n",1])")).error().message,
              "invalid length 3, expected fewer elements in array");
}

}  // namespace
}  // namespace quorvane::gravit
