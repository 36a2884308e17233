// Entering the home screen in the real window: the view never blanks out to black while the home
// screen comes in, and the title bar stays drawn all the way from the sign-in screen. What the
// window shows is read from the X server every few milliseconds meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "launcher_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"
#include "window_pixels.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int window_width = 1100;
constexpr int window_height = 700;
constexpr int title_bar_height = 36;

TEST(Window, TheTitleBarStaysDrawnWhileTheHomeScreenComesIn) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    ASSERT_TRUE(forget_system_session());
    LaunchServerPeer peer;
    TempDir data;
    write_demo_config(data.path(), peer.url());
    LauncherProcess launcher({"LOCALAPPDATA=" + data.path().string()},
                             hook_with_helpers(data.path(), "home_entry_hook.js"));

    const auto ready = launcher.phase("report");
    ASSERT_EQ(ready.value("step", ""), "ready") << ready << launcher.transcript();
    WindowPixels pixels;
    const auto window = pixels.find("Project Quorvane");
    ASSERT_TRUE(window) << "the launcher's window is not on the display";

    // Samples until the page has shown the home screen for a while.
    struct Look {
        int title_bright;
        double view_luminance;
    };
    std::atomic<bool> done{false};
    std::vector<Look> looks;
    std::thread watcher([&] {
        while (!done) {
            const auto title = pixels.read(*window, 0, 0, window_width, title_bar_height);
            const auto view = pixels.read(*window, 0, title_bar_height, window_width,
                                          window_height - title_bar_height);
            if (title && view) looks.push_back({title->bright_pixels, view->mean_luminance});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto home = launcher.phase("report");
    done = true;
    watcher.join();
    ASSERT_EQ(home.value("step", ""), "home") << home << launcher.transcript();

    ASSERT_GT(looks.size(), 20u);
    int untitled = 0;
    int black = 0;
    for (const Look& look : looks) {
        untitled += look.title_bright < 20 ? 1 : 0;
        // The sign-in backdrop and the home screen's picture are dark, but far from black.
        black += look.view_luminance < 4 ? 1 : 0;
    }
    EXPECT_EQ(untitled, 0) << "the title bar was blank in " << untitled << " of " << looks.size()
                           << " looks at the window";
    EXPECT_EQ(black, 0) << "the window was black in " << black << " of " << looks.size()
                        << " looks at it";
    screenshot(artifact("home-entry.png"));
    launcher.stop();
    EXPECT_TRUE(forget_system_session());
}

}  // namespace
}  // namespace quorvane::test
