// Sign-in in the real window against the stand-in LaunchServer: the page's sign-in screen signs
// the demo account in and shows the home screen; a restart restores the session from the Secret
// Service. The screenshot is kept in build/artifacts/signin.png.
#include <gtest/gtest.h>

#include <unistd.h>

#include "launcher_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

TEST(Window, SignInFromThePageThenRestoredAfterARestart) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    // The keyring is shared by the tests of one run: start and end without a saved session.
    ASSERT_TRUE(forget_system_session());
    LaunchServerPeer peer;
    TempDir data;
    const fs::path dir = write_demo_config(data.path(), peer.url());
    const std::vector<std::string> env = {"LOCALAPPDATA=" + data.path().string()};

    {
        LauncherProcess first(env, hook_with_helpers(data.path(), "signin_hook.js"));
        const auto signed_in = first.phase("start");
        ASSERT_TRUE(signed_in.is_object()) << signed_in;
        EXPECT_EQ(signed_in.value("how", ""), "signed-in") << signed_in;
        EXPECT_NE(signed_in.value("text", "").find("demo"), std::string::npos) << signed_in;
        EXPECT_EQ(signed_in.value("splashGone", false), true);
        // The window shows the page's latest frame once the hook's call has returned.
        EXPECT_TRUE(first.phase("after-event").is_object());
        ::sleep(1);
        screenshot(artifact("signin.png"));
        EXPECT_EQ(peer.next("request").at("type"), "launcher");
        bool auth_seen = false;
        while (!auth_seen) auth_seen = peer.next("request").at("type") == "auth";
    }

    LauncherProcess second(env, hook_with_helpers(data.path(), "signin_hook.js"));
    const auto restored = second.phase("start");
    ASSERT_TRUE(restored.is_object()) << restored;
    EXPECT_EQ(restored.value("how", ""), "restored") << restored;
    EXPECT_NE(restored.value("text", "").find("demo"), std::string::npos) << restored;
    EXPECT_TRUE(second.phase("after-event").is_object());
    ::sleep(1);
    bool restore_seen = false;
    while (!restore_seen) restore_seen = peer.next("request").at("type") == "restore";
    screenshot(artifact("signin-restored.png"));
    second.stop();
    EXPECT_TRUE(forget_system_session());
}

}  // namespace
}  // namespace quorvane::test
