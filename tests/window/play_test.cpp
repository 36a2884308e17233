// PLAY in the real window against the stand-in LaunchServer and the stand-in game: the deploy
// panel, "game-running", then "game-stopped" when the game exits; after a restart, a game that
// exits with an error brings up the crash panel with its log tail. Screenshots are kept in
// build/artifacts/play-*.png.
#include <gtest/gtest.h>

#include <unistd.h>

#include "launcher_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/standin_deploy.hpp"
#include "support/standin_game.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

nlohmann::json report(LauncherProcess& launcher, const std::string& step) {
    for (;;) {
        const auto r = launcher.phase("report", std::chrono::seconds(240));
        if (!r.is_object() || r.value("step", "") == step) return r;
    }
}

TEST(Window, PlayStartsTheGameThenShowsItsCrash) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    if (!standin_game_jar() || !system_java_home()) GTEST_SKIP() << "no JDK";
    ASSERT_TRUE(forget_system_session());
    LaunchServerPeer peer;
    TempDir tmp;
    const fs::path data = tmp / "appdata" / "Project Quorvane";
    const fs::path client = data / "clients" / "standin";
    // The game runs until the test has its picture.
    publish_standin_game(peer, data, tmp / "served",
                         {"log [main/INFO]: Stand-in game running", "wait-for go", "exit 0"},
                         {{"onboarding_done", true}});
    const std::vector<std::string> env = {"LOCALAPPDATA=" + (tmp / "appdata").string()};
    {
        LauncherProcess launcher(env, hook_with_helpers(tmp.path(), "play_hook.js"));
        const auto progress = report(launcher, "progress");
        ASSERT_TRUE(progress.is_object()) << launcher.transcript();
        EXPECT_TRUE(progress.value("shown", false)) << progress;
        const auto running = report(launcher, "running");
        ASSERT_TRUE(running.is_object()) << launcher.transcript();
        ::sleep(1);
        screenshot(artifact("play-running.png"));
        write_file(client / "go", "");
        const auto stopped = report(launcher, "stopped");
        ASSERT_TRUE(stopped.is_object()) << launcher.transcript();
        EXPECT_TRUE(stopped.value("playAgain", false)) << stopped;
        const auto& events = stopped["events"];
        EXPECT_EQ(std::count(events.begin(), events.end(), "game-running"), 1) << events;
        EXPECT_EQ(std::count(events.begin(), events.end(), "game-crashed"), 0) << events;
        launcher.stop();
    }

    // Now the published game fails at once.
    write_standin_script(
        tmp / "served" / "standin",
        {"log [main/INFO]: loading", "log [main/ERROR]: Stand-in crash", "exit 1"});
    LauncherProcess launcher(env, hook_with_helpers(tmp.path(), "play_hook.js"));
    const auto crash = report(launcher, "crash");
    ASSERT_TRUE(crash.is_object()) << launcher.transcript();
    EXPECT_NE(crash.value("log", "").find("Stand-in crash"), std::string::npos) << crash;
    // The window shows the page's latest frame once the hook's call has returned.
    EXPECT_TRUE(launcher.phase("start").is_object());
    ::sleep(1);
    screenshot(artifact("play-crash.png"));
    launcher.stop();
    EXPECT_TRUE(forget_system_session());
}

}  // namespace
}  // namespace quorvane::test
