// The account screens and the administration panel in the real window against the stand-in
// site API and a stand-in LaunchServer that signs in the site's players: a new account is
// registered, confirmed in the stand-in and signed in; the demo administrator bans a player and
// edits a news item, and the stand-in's store holds both changes afterwards. Screenshots are
// kept in build/artifacts/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "launcher_process.hpp"
#include "lib/device_report.hpp"
#include "support/launchserver_peer.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

class SiteScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (!has_display_and_session()) {
            GTEST_SKIP()
                << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
        }
        // The keyring is shared by the tests of one run: start and end without a saved session.
        ASSERT_TRUE(forget_system_session());
        dir = write_demo_config(
            data.path(), launchserver.url(),
            {{"auth_api_url", fmt::format("https://quorvane.localhost:{}", site.port())},
             {"auth_api_fallback_urls", nlohmann::json::array()}});
    }
    void TearDown() override {
        if (has_display_and_session()) {
            EXPECT_TRUE(forget_system_session());
        }
    }

    std::vector<std::string> env() const { return {"LOCALAPPDATA=" + data.path().string()}; }

    // The next request the site stand-in recorded; control answers are skipped.
    nlohmann::json next_site_request() {
        for (;;) {
            auto line = site.next_line(window_patience);
            if (line.contains("request")) return line.at("request");
        }
    }
    // Sends a control command and returns its answer, skipping request records meanwhile.
    nlohmann::json site_control(const nlohmann::json& command) {
        site.send(command);
        for (;;) {
            auto line = site.next_line();
            if (!line.contains("request")) return line;
        }
    }

    PeerProcess site{"site-api/server.mjs"};
    LaunchServerPeer launchserver{{fmt::format("--site-api=https://127.0.0.1:{}", site.port())}};
    TempDir data;
    fs::path dir;
};

TEST_F(SiteScreens, RegisterConfirmInTheStandInThenSignIn) {
    site_control({{"record", true}});
    LauncherProcess launcher(env(), hook_with_helpers(data.path(), "register_hook.js"));

    // The page's first status check finds the address unconfirmed; then the stand-in confirms it.
    bool registered = false;
    for (;;) {
        auto request = next_site_request();
        if (request.at("path") == "/api/register") registered = true;
        if (registered &&
            request.at("path").get<std::string>().starts_with("/api/verification-status")) {
            break;
        }
    }
    EXPECT_EQ(site_control({{"verify", "newpilot"}}).value("ok", false), true);
    site_control({{"record", false}});

    const auto result = launcher.phase("start");
    ASSERT_TRUE(result.is_object()) << result;
    ASSERT_FALSE(result.contains("failed")) << result;
    EXPECT_EQ(result.at("availability"), true);
    const std::string verify = result.at("verifyScreen");
    EXPECT_NE(verify.find("new.pilot@example.org"), std::string::npos) << verify;
    EXPECT_NE(verify.find("newpilot"), std::string::npos) << verify;
    EXPECT_EQ(result.at("firstInfo"),
              "Почтовый сервис принял письмо. Дождитесь доставки и проверьте спам.");
    EXPECT_EQ(result.at("confirmedInfo"), "Почта подтверждена! Можно входить.");
    EXPECT_NE(result.at("home").get<std::string>().find("newpilot"), std::string::npos);
    EXPECT_EQ(result.at("adminButton"), false);
    // The window shows the page's latest frame once the hook's call has returned.
    EXPECT_TRUE(launcher.phase("after-event").is_object());
    ::sleep(3);
    screenshot(artifact("register-signed-in.png"));

    auto store = site_control({{"dump", true}}).at("store");
    nlohmann::json pilot;
    for (const auto& user : store.at("users")) {
        if (user.at("username") == "newpilot") pilot = user;
    }
    ASSERT_TRUE(pilot.is_object()) << store.at("users");
    EXPECT_EQ(pilot.at("email"), "new.pilot@example.org");
    EXPECT_EQ(pilot.at("email_verified"), true);
    // The sign-in opened a site session, and the device report gave it this machine's address.
    nlohmann::json session;
    for (const auto& s : store.at("sessions")) {
        if (s.at("username") == "newpilot") session = s;
    }
    ASSERT_TRUE(session.is_object()) << store.at("sessions");
    if (auto mac = lib::mac_address_string(platform::adapter_hardware_addresses())) {
        EXPECT_EQ(session.at("mac_address"), *mac);
    }
}

TEST_F(SiteScreens, AdministratorBansAPlayerAndEditsNews) {
    auto before = site_control({{"dump", true}}).at("store");
    std::vector<std::string> steve_tokens;
    for (const auto& s : before.at("sessions")) {
        if (s.at("username") == "steve") steve_tokens.push_back(s.at("access_token"));
    }
    ASSERT_FALSE(steve_tokens.empty());

    LauncherProcess launcher(env(), hook_with_helpers(data.path(), "admin_hook.js"));
    const auto result = launcher.phase("start");
    ASSERT_TRUE(result.is_object()) << result;
    ASSERT_FALSE(result.contains("failed")) << result;
    EXPECT_TRUE(result.at("overview").is_string()) << result;
    EXPECT_EQ(result.at("banBefore"), "OFF");
    EXPECT_EQ(result.at("banAfter"), "ON");
    EXPECT_EQ(result.at("error"), "");
    // The sessions tab lists steve's two sessions and the administrator's, tokens shortened.
    const std::string sessions = result.at("sessions");
    EXPECT_NE(sessions.find("steve"), std::string::npos) << sessions;
    EXPECT_NE(sessions.find("3C:52:82:1A:7E:01"), std::string::npos) << sessions;
    EXPECT_NE(sessions.find("…"), std::string::npos) << sessions;
    for (const auto& token : steve_tokens) EXPECT_EQ(sessions.find(token), std::string::npos);
    EXPECT_TRUE(result.at("newsAfter").is_string()) << result;
    // The window shows the page's latest frame once the hook's call has returned.
    EXPECT_TRUE(launcher.phase("after-event").is_object());
    ::sleep(3);
    screenshot(artifact("admin-news.png"));

    auto store = site_control({{"dump", true}}).at("store");
    for (const auto& user : store.at("users")) {
        if (user.at("username") == "steve") {
            EXPECT_EQ(user.at("is_banned"), true);
        }
    }
    // The ban ended steve's sessions; the administrator's own token never appeared whole.
    for (const auto& s : store.at("sessions")) {
        EXPECT_NE(s.at("username"), "steve");
        EXPECT_EQ(sessions.find(s.at("access_token").get<std::string>()), std::string::npos);
    }
    const auto& news = store.at("news").at(0);
    EXPECT_EQ(news.at("id"), 1);
    EXPECT_EQ(news.at("title"), "Сезон 3 открыт: карта обновлена");
    EXPECT_EQ(news.at("body"), "Новая карта и ярмарка.");
    EXPECT_EQ(news.at("is_published"), true);
}

}  // namespace
}  // namespace quorvane::test
