// The record of the started game in `game.pid`: a record that cannot be written does not stop
// the game and is reported with its reason.
#include <gtest/gtest.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "common/os_error.hpp"
#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

TEST_F(Deploy, GameStartsWhenItsRecordCannotBeWritten) {
    // A folder in the record's place: no user, root included, can rename a file over it.
    write_file(data / "game.pid" / "kept", "");
    const Outcome out = run("gravit_deploy {}", true, "game-stopped");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(events_of(out, "game-running").size(), 1u);
    EXPECT_NE(out.stderr_text.find(
                  "[deploy] game.pid could not be written: " + os_error_text(EISDIR) + "\n"),
              std::string::npos)
        << out.stderr_text;
    EXPECT_TRUE(fs::exists(data / "game.pid" / "kept"));
    for (const auto& e : fs::directory_iterator(data)) {
        EXPECT_FALSE(e.path().filename().string().starts_with("game.pid.")) << e.path();
    }
}

}  // namespace
}  // namespace quorvane::test
