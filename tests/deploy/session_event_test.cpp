// PLAY and repair renew a session about to run out and tell the page, which receives the session
// without its refresh token and with everything else.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

using json = nlohmann::json;

TEST_F(Deploy, ARenewalOnTheWayReachesThePageWithoutTheRefreshToken) {
    // Every pair the stand-in hands out runs out well within the renewal threshold, so each
    // renewal of the run is announced.
    peer.control({{"token_expire", 100}});
    struct Case {
        const char* command;
        const char* until_event;
    };
    const Case cases[] = {
        {"gravit_deploy {}", "game-stopped"},
        {"gravit_repair {}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome out = run(c.command, true, c.until_event);
        ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
        const auto events = events_of(out, "session-refreshed");
        ASSERT_FALSE(events.empty());
        for (const auto& text : events) {
            const json session = json::parse(text);
            EXPECT_EQ(session["username"], "demo");
            EXPECT_EQ(session["authId"], "std");
            EXPECT_TRUE(session["uuid"].is_string());
            EXPECT_TRUE(session["accessToken"].is_string());
            EXPECT_EQ(session["oauth"]["accessToken"], session["accessToken"]);
            EXPECT_EQ(session["oauth"]["expire"], 100);
            EXPECT_TRUE(session["oauth"].contains("refreshToken"));
            EXPECT_TRUE(session["oauth"]["refreshToken"].is_null()) << text;
            EXPECT_EQ(session.size(), 5u) << text;
            EXPECT_EQ(session["oauth"].size(), 3u) << text;
        }
    }
}

}  // namespace
}  // namespace quorvane::test
