// The demo in the sanitizer build only (scripts/sanitize.sh): the real window, against the stand-in
// site, LaunchServer and game server, stays at the sign-in screen for half a minute, signs the
// demo account in, plays the stand-in game and is closed from its title bar, which ends the
// process the normal way, through the leak check. Every sanitizer report of the launcher, or of
// a process it started, is written to a file of the test's folder and fails the test.
#include <gtest/gtest.h>

#include "common/sanitizer_build.hpp"

#ifdef QUORVANE_LEAK_CHECKED

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "launcher_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/peer_process.hpp"
#include "support/standin_deploy.hpp"
#include "support/standin_game.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// The page engine's delayed clean-ups (a JavaScript VM goes some ten seconds after the start)
// come while the launcher waits for its player.
constexpr int idle_seconds = 30;

// NAME=<its value in the test's environment>:log_path=<prefix>, for the child's environment.
std::string with_report_file(const std::string& name, const fs::path& prefix) {
    const char* value = std::getenv(name.c_str());
    return name + "=" + (value ? std::string(value) + ":" : "") + "log_path=" + prefix.string();
}

TEST(Window, DemoRunsWithoutASanitizerReport) {
    if (!has_display_and_session() || !standin_game_jar() || !system_java_home()) {
        GTEST_SKIP()
            << "needs a display, a private D-Bus session (scripts/sanitize.sh provides both) "
               "and a JDK";
    }
    ASSERT_TRUE(forget_system_session());
    PeerProcess site{"site-api/server.mjs"};
    LaunchServerPeer launchserver{{fmt::format("--site-api=https://127.0.0.1:{}", site.port())}};
    PeerProcess game_server{"minecraft/server.mjs"};
    TempDir tmp;
    publish_standin_game(
        launchserver, tmp / "appdata" / "Project Quorvane", tmp / "served",
        {"log [main/INFO]: Stand-in game running", "sleep 2000", "exit 0"},
        {{"onboarding_done", true},
         {"auth_api_url", fmt::format("https://quorvane.localhost:{}", site.port())},
         {"auth_api_fallback_urls", nlohmann::json::array()},
         {"game_server_port", game_server.port()}});
    const fs::path reports = tmp / "sanitizer";
    LauncherProcess launcher(
        {"LOCALAPPDATA=" + (tmp / "appdata").string(),
         fmt::format(R"(QUORVANE_TEST_HOOK_ARGS={{"idleSeconds":{}}})", idle_seconds),
         with_report_file("ASAN_OPTIONS", reports), with_report_file("UBSAN_OPTIONS", reports)},
        hook_with_helpers(tmp.path(), "demo_hook.js"));

    const auto played = launcher.phase("report", std::chrono::seconds(400));
    EXPECT_EQ(played.value("step", ""), "played") << played << launcher.transcript();
    EXPECT_EQ(played.value("how", ""), "signed-in") << played;
    EXPECT_GE(played.value("idled", 0.0), idle_seconds) << played;
    EXPECT_TRUE(played.value("playAgain", false)) << played;
    const auto& events = played["events"];
    EXPECT_EQ(std::count(events.begin(), events.end(), "game-running"), 1) << played;
    EXPECT_EQ(launcher.phase("after-event").value("closing", false), true);
    EXPECT_EQ(launcher.wait_exit(std::chrono::seconds(120)), std::optional<int>(0))
        << launcher.transcript();
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
        if (entry.path().filename().string().starts_with("sanitizer.")) {
            ADD_FAILURE() << read_file(entry.path());
        }
    }
    EXPECT_TRUE(forget_system_session());
}

}  // namespace
}  // namespace quorvane::test

#endif
