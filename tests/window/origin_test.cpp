// The window keeps to its own origin: the page cannot navigate elsewhere nor open another
// window, and a page of another origin gets no answer over the bridge (tests/data/window/
// origin_hook.js and bridge_origin_hook.js drive the page).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

class WindowOrigin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!has_display_and_session()) {
            GTEST_SKIP()
                << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
        }
    }

    // The launcher's test build with a fresh data folder, its page driven by `hook`.
    LauncherProcess& start(const std::string& hook) {
        return launcher_.emplace(std::vector<std::string>{"LOCALAPPDATA=" + data_.path().string()},
                                 hook);
    }

private:
    TempDir data_;
    std::optional<LauncherProcess> launcher_;
};

TEST_F(WindowOrigin, StaysOnItsOrigin) {
    const auto start_phase = start("origin_hook.js").phase("start");
    ASSERT_TRUE(start_phase.is_object()) << start_phase;
    EXPECT_EQ(start_phase["origin"], "quorvane://app");
    EXPECT_TRUE(start_phase.value("href", "").starts_with("quorvane://app/")) << start_phase;
    EXPECT_EQ(start_phase["opened"], false);
}

TEST_F(WindowOrigin, AnswersTheBridgeForItsOwnOriginOnly) {
    LauncherProcess& launcher = start("bridge_origin_hook.js");
    // The same message from the app page is answered, so silence below is the origin check's.
    const auto own = launcher.phase("report");
    ASSERT_TRUE(own.is_object()) << own;
    EXPECT_EQ(own["origin"], "quorvane://app");
    EXPECT_EQ(own["outcome"], "answer") << own;
    EXPECT_TRUE(own.value("answer", "").starts_with(R"({"ok":)")) << own;

    const auto foreign = launcher.phase("report");
    ASSERT_TRUE(foreign.is_object()) << foreign << "\n" << launcher.transcript();
    EXPECT_EQ(foreign["origin"], "https://foreign.invalid");
    EXPECT_NE(foreign["outcome"], "answer") << foreign;
}

}  // namespace
}  // namespace quorvane::test
