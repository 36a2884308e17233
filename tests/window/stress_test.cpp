// The real window under load: for a minute native threads emit events while the page keeps
// thousands of bridge calls in flight. Every call is answered rightly, every event arrives, and
// the launcher is still running afterwards (tests/data/window/stress_hook.js drives the page).
#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

TEST(Window, BridgeCallsAndEventsUnderLoad) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    // A minute by default; QUORVANE_STRESS_SECONDS shortens it while working on the window.
    const char* seconds = std::getenv("QUORVANE_STRESS_SECONDS");
    TempDir data;
    LauncherProcess launcher(
        {"LOCALAPPDATA=" + data.path().string(),
         std::string("QUORVANE_TEST_HOOK_ARGS={\"seconds\":") + (seconds ? seconds : "60") + "}"},
        "stress_hook.js");
    const auto result = launcher.phase("start", std::chrono::seconds(600));
    ASSERT_TRUE(result.is_object()) << result;
    EXPECT_EQ(result.value("wrongCount", -1), 0) << result;
    EXPECT_GE(result.value("calls", 0), 1000) << result;
    EXPECT_GT(result.value("emitted", 0), 0) << result;
    EXPECT_EQ(result.value("received", -1), result.value("emitted", 0)) << result;
    // The page still answers, and the process is still there.
    EXPECT_FALSE(launcher.wait_exit(std::chrono::seconds(2)));
}

}  // namespace
}  // namespace quorvane::test
