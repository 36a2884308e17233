// The OAuth token refresh over the site API: how each reply becomes a token pair or an error.
#include <gtest/gtest.h>

#include "auth_http/refresh_token.hpp"
#include "support/site_fixture.hpp"

namespace quorvane::test {
namespace {

using quorvane::LaunchServerError;

class Refresh : public SiteApiTest {
protected:
    void SetUp() override {
        SiteApiTest::SetUp();
        use_bases({base("quorvane.localhost", site.port())});
        control(site, {{"bearer", "launcher-token"}});
    }
    quorvane::LsResult<quorvane::OAuthToken> refresh(std::string bearer = "launcher-token") {
        return run_task(rt, auth_http::refresh_oauth_token(rt.blocking_pool(), std::move(bearer),
                                                           "refresh-1", fast()));
    }

    PeerProcess site{"site-api/server.mjs"};
};

TEST_F(Refresh, StandInTradesTheRefreshToken) {
    control(site, {{"record", true}});
    auto pair = refresh();
    ASSERT_TRUE(pair.has_value()) << pair.error().text();
    EXPECT_FALSE(pair->accessToken.empty());
    EXPECT_TRUE(pair->refreshToken.has_value());
    EXPECT_EQ(pair->expire, 3600);
    auto seen = site.next_line().at("request");
    EXPECT_EQ(seen.at("method"), "POST");
    EXPECT_EQ(seen.at("path"), "/gravit/refreshtoken");
    EXPECT_EQ(seen.at("bearer_ok"), true);
    EXPECT_EQ(seen.at("body"), nlohmann::json({{"refreshToken", "refresh-1"}}));
}

struct ReplyCase {
    const char* name;
    int status;
    const char* body;
    // Expected pair, or the expected error text.
    std::optional<std::string> refresh_token;
    std::int64_t expire;
    const char* error;
};

TEST_F(Refresh, ReplyTable) {
    const ReplyCase cases[] = {
        {"only access", 200, R"({"accessToken":"a"})", std::nullopt, 0, nullptr},
        {"null refresh", 200, R"({"accessToken":"a","refreshToken":null,"expire":3600})",
         std::nullopt, 3600, nullptr},
        {"full", 200, R"({"accessToken":"a","refreshToken":"r2","expire":60,"x":[1]})", "r2", 60,
         nullptr},
        {"float expire", 200, R"({"accessToken":"a","expire":1.5e3})", std::nullopt, 0, nullptr},
        {"string expire", 200, R"({"accessToken":"a","expire":"3600"})", std::nullopt, 0, nullptr},
        {"negative", 200, R"({"accessToken":"a","expire":-5})", std::nullopt, -5, nullptr},
        {"millis kept", 200, R"({"accessToken":"a","expire":1700000000000})", std::nullopt,
         1700000000000, nullptr},
        {"above i64", 200, R"({"accessToken":"a","expire":18446744073709551615})", std::nullopt,
         0, nullptr},
        {"wrong refresh type", 201, R"({"accessToken":"a","refreshToken":7})", std::nullopt, 0,
         nullptr},
        {"null body", 200, "null", std::nullopt, 0, "Auth: refresh: no accessToken"},
        {"array body", 200, "[]", std::nullopt, 0, "Auth: refresh: no accessToken"},
        {"number token", 200, R"({"accessToken":5})", std::nullopt, 0,
         "Auth: refresh: no accessToken"},
        {"empty 204", 204, "", std::nullopt, 0, "HTTP: error decoding response body"},
        {"trailing text", 200, R"({"accessToken":"a"} x)", std::nullopt, 0,
         "HTTP: error decoding response body"},
        {"unauthorized", 401, R"({"error":"unauthorized"})", std::nullopt, 0,
         "Auth: refresh failed: HTTP 401 Unauthorized"},
        {"odd status", 599, "{}", std::nullopt, 0,
         "Auth: refresh failed: HTTP 599 <unknown status code>"},
        {"teapot", 418, "{}", std::nullopt, 0, "Auth: refresh failed: HTTP 418 I'm a teapot"},
        {"too large", 413, "{}", std::nullopt, 0,
         "Auth: refresh failed: HTTP 413 Payload Too Large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control(site, {{"clear", true}});
        control(site, {{"script",
                        {{"method", "POST"},
                         {"path", "/gravit/refreshtoken"},
                         {"status", c.status},
                         {"raw", c.body}}}});
        auto pair = refresh();
        if (c.error) {
            ASSERT_FALSE(pair.has_value());
            EXPECT_EQ(pair.error().text(), c.error);
            continue;
        }
        ASSERT_TRUE(pair.has_value()) << pair.error().text();
        EXPECT_EQ(pair->accessToken, "a");
        EXPECT_EQ(pair->refreshToken, c.refresh_token);
        EXPECT_EQ(pair->expire, c.expire);
    }
}

TEST_F(Refresh, TransportFailuresKeepTheirCodeText) {
    std::string refused = base("quorvane.localhost", refused_port());
    use_bases({refused});
    auto pair = refresh();
    ASSERT_FALSE(pair.has_value());
    EXPECT_EQ(pair.error().kind(), LaunchServerError::Kind::Http);
    EXPECT_EQ(pair.error().text(),
              fmt::format("HTTP: auth_unreachable:{}:connect{}", refused, default_tail()));
    EXPECT_EQ(pair.error().text().find("launcher-token"), std::string::npos);
}

TEST_F(Refresh, WrongBearerIsRefusedAndEmptyOneSendsNoHeader) {
    control(site, {{"record", true}});
    auto refused = refresh("");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "Auth: refresh failed: HTTP 401 Unauthorized");
    EXPECT_EQ(site.next_line().at("request").at("has_authorization"), false);
}

}  // namespace
}  // namespace quorvane::test
