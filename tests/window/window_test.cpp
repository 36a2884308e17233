// The real window under the test display: the launcher starts with a temporary data directory,
// its page talks to the native side through the real bridge, hears an event, a second start hands
// over to it, and a screenshot is kept in build/artifacts/window.png. The page is driven by
// tests/data/window/page_hook.js. The window composites the page only where a graphics processor
// draws it: behind the test display, rendering is software.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher_process.hpp"
#include "shell/gtk/render_probe.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

TEST(Window, PageBridgeEventsSecondStartAndScreenshot) {
    if (!has_display_and_session()) {
        GTEST_SKIP()
            << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    TempDir data;
    const std::vector<std::string> env = {"LOCALAPPDATA=" + data.path().string()};
    LauncherProcess first(env, "page_hook.js");

    const auto acceleration = first.wait_for("acceleration ");
    ASSERT_TRUE(acceleration) << first.transcript();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const bool accelerated =
        shell::probe_rendering(gdk_display_get_default()) == shell::Rendering::accelerated;
    EXPECT_EQ(*acceleration, accelerated ? "acceleration always" : "acceleration never");
    // Without a graphics processor in the machine, GL can only be software.
    if (!fs::exists("/dev/dri")) {
        EXPECT_EQ(*acceleration, "acceleration never");
    }

    const auto start = first.phase("start");
    ASSERT_TRUE(start.is_object()) << start;
    EXPECT_EQ(start["origin"], "quorvane://app");
    EXPECT_EQ(start["version"], nlohmann::json({{"ok", "0.1.113"}}));
    EXPECT_EQ(start["unknown"], nlohmann::json({{"error", "command Get_app_version not found"}}));
    EXPECT_EQ(start["refused"]["error"],
              "invalid args `ramGb` for command `set_ram_gb`: invalid type: floating point `4.5`, "
              "expected u32");
    // A task answered from the runtime (its refusal needs no server).
    EXPECT_EQ(start["task"], nlohmann::json({{"error", "nickname_or_email_required"}}));
    EXPECT_EQ(start["badWindowOp"],
              nlohmann::json({{"error", "window operation not allowed: maximize"}}));
    EXPECT_EQ(start["rendering"], accelerated ? "accelerated" : "software");
    EXPECT_EQ(start["innerWidth"], 1100);
    EXPECT_EQ(start["innerHeight"], 700);
    EXPECT_EQ(start["evalBlocked"], true);  // the content-security policy is in force
    EXPECT_EQ(start["pageSinkInstalled"], true);
    // The launcher created its data directory in the temporary folder.
    EXPECT_TRUE(fs::is_directory(data.path() / "Project Quorvane" / "clients"));

    // The event emitted from a worker thread reached the page's sink (beside the boot's own
    // update check).
    const auto after = first.phase("after-event");
    ASSERT_TRUE(after.is_object()) << after;
    const nlohmann::json expected_event = {
        {"name", "launcher-update-progress"},
        {"toPage", true},
        {"payload", {{"phase", "check"}, {"percent", 42}, {"message", "test hook"}}}};
    const auto& events = after["events"];
    EXPECT_EQ(std::count(events.begin(), events.end(), expected_event), 1) << after;

    screenshot(artifact("window.png"));

    // A second start hands over to the first and ends with 0; the first focuses its window.
    LauncherProcess second(env, "page_hook.js", false);
    EXPECT_EQ(second.wait_exit(), std::optional<int>(0));
    EXPECT_TRUE(first.wait_for("focus_main_window"));
    const auto focus = first.phase("after-focus");
    EXPECT_EQ(focus["minimize"], nlohmann::json({{"ok", nullptr}}));
}

}  // namespace
}  // namespace quorvane::test
