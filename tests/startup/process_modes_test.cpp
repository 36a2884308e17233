#include <gtest/gtest.h>

#include "lib/process_modes.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::lib {
namespace {

struct Case {
    std::vector<std::string> args;
    bool update_helper;
    bool presence_watch;
};

TEST(ProcessModes, ChoiceByCommandLine) {
    const Case cases[] = {
        {{"launcher"}, false, false},
        {{"launcher", "--hidden-update"}, true, false},
        {{"launcher", "--x", "--hidden-update"}, false, false},
        {{"launcher", "--hidden-update", "--discord-presence"}, true, true},
        {{"launcher", "--pid=5", "--discord-presence"}, false, true},
        {{"--discord-presence"}, false, true},
        {{"launcher", "--Discord-presence"}, false, false},
        {{"launcher", "--hidden-update=1"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selects_update_helper(c.args), c.update_helper) << c.args.back();
        EXPECT_EQ(selects_presence_watch(c.args).has_value(), c.presence_watch) << c.args.back();
    }
}

TEST(ProcessModes, PresenceWatchTakesTheLastPidAndDetails) {
    auto args = selects_presence_watch(
        {"launcher", "--pid=1", "--details=a", "--discord-presence", "--pid=42", "--details=b c"});
    ASSERT_TRUE(args);
    EXPECT_EQ(args->pid, "42");
    EXPECT_EQ(args->details, "b c");
    auto bare = selects_presence_watch({"launcher", "--discord-presence"});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->pid);
    test::TempDir data;
    ::setenv("LOCALAPPDATA", data.path().c_str(), 1);
    EXPECT_TRUE(run_presence_watch({"launcher", "--discord-presence"}));
    ::unsetenv("LOCALAPPDATA");
    EXPECT_FALSE(run_update_helper({"launcher"}));
}

}  // namespace
}  // namespace quorvane::lib
