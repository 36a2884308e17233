// The window keeps to its own origin: the page cannot navigate elsewhere nor open another
// window (tests/data/window/origin_hook.js drives the page).
#include <gtest/gtest.h>

#include "launcher_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

TEST(Window, StaysOnItsOrigin) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    TempDir data;
    LauncherProcess launcher({"LOCALAPPDATA=" + data.path().string()}, "origin_hook.js");
    const auto start = launcher.phase("start");
    ASSERT_TRUE(start.is_object()) << start;
    EXPECT_EQ(start["origin"], "quorvane://app");
    EXPECT_TRUE(start.value("href", "").starts_with("quorvane://app/")) << start;
    EXPECT_EQ(start["opened"], false);
}

}  // namespace
}  // namespace quorvane::test
