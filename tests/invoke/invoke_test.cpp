// The headless command runner as scripts use it: the command list, and a batch of commands run
// one after another in one process and one state.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

struct RunnerOutput {
    std::vector<json> lines;
    std::optional<int> exit_code;
};

// Runs the runner with `args` and `input` on its standard input and a fresh data directory.
RunnerOutput run_invoke(const TempDir& data, std::vector<std::string> args,
                        const std::string& input = "") {
    ChildProcess::Options options;
    options.args = std::move(args);
    options.env = {"LOCALAPPDATA=" + data.path().string()};
    options.pipe_stdin = true;
    ChildProcess runner(built_program("quorvane-invoke"), options);
    runner.write_stdin(input);
    runner.close_stdin();
    RunnerOutput run;
    for (const auto& line : runner.read_all_lines(60s)) {
        run.lines.push_back(json::parse(line, nullptr, false));
        EXPECT_FALSE(run.lines.back().is_discarded()) << "not JSON: " << line;
    }
    run.exit_code = runner.wait_exit(10s);
    return run;
}

TEST(Invoke, ListNamesEveryCommandWithItsArguments) {
    TempDir data;
    const RunnerOutput run = run_invoke(data, {"--list"});
    EXPECT_EQ(run.exit_code, 0);
    std::map<std::string, json> commands;
    for (const auto& line : run.lines) commands[line.at("command")] = line;
    ASSERT_EQ(commands.size(), 58u);
    EXPECT_EQ(commands["set_ram_gb"], json::parse(R"({"command":"set_ram_gb","run":"at_once",
                              "args":[{"key":"ramGb","type":"u32","optional":false}]})"));
    // Injected values (application, state, presence) are not arguments.
    EXPECT_EQ(commands["gravit_deploy"],
              json::parse(R"({"command":"gravit_deploy","run":"task","args":[
                  {"key":"profileUuid","type":"string","optional":true},
                  {"key":"ramMb","type":"u32","optional":true},
                  {"key":"skipDiskCheck","type":"boolean","optional":true}]})"));
    EXPECT_EQ(commands["keybinds_set"]["args"][0]["type"], "map of string");
    EXPECT_EQ(commands["gravit_import_legacy_session"]["args"][0]["type"], "UserSession");
    EXPECT_EQ(commands["admin_update_user"]["args"][1],
              json({{"key", "id"}, {"type", "i64"}, {"optional", false}}));
    EXPECT_EQ(commands["get_app_version"]["args"], json::array());
}

TEST(Invoke, BatchAnswersEachLineInOrderAndGoesOnAfterFailures) {
    TempDir data;
    const RunnerOutput run = run_invoke(data, {"--batch"},
                                        "set_ram_gb {\"ramGb\": 2}\n"
                                        "get_ram_gb\n"
                                        "\n"
                                        "Get_ram_gb\n"
                                        "set_quick_join {\"enabled\": \"yes\"}\n"
                                        "set_quick_join   {\"enabled\": false}  \n"
                                        "get_quick_join {}\n"
                                        "get_locale {not json\n"
                                        "get_app_version\n");
    ASSERT_EQ(run.lines.size(), 8u);
    auto lines = run.lines;
    EXPECT_TRUE(lines[6].value("error", "").starts_with("unusable arguments: ")) << lines[6];
    lines.erase(lines.begin() + 6);
    const std::vector<json> expected = {
        json::parse(R"({"ok":null})"),
        json::parse(R"({"ok":2})"),
        json::parse(R"({"error":"command Get_ram_gb not found"})"),
        {{"error",
          "invalid args `enabled` for command `set_quick_join`: invalid type: string "
          "\"yes\", expected a boolean"}},
        json::parse(R"({"ok":null})"),
        json::parse(R"({"ok":false})"),
        json::parse(R"({"ok":"0.1.113"})"),
    };
    EXPECT_EQ(lines, expected);
    // The worst outcome of the batch: an unknown command and refused arguments.
    EXPECT_EQ(run.exit_code, 2);
}

TEST(Invoke, BatchKeepsTheSessionBetweenCommandsLikeTheWindow) {
    // The keyring is shared by the tests of one run: start and end without a saved session.
    ASSERT_TRUE(forget_system_session());
    LaunchServerPeer peer;
    peer.control({{"profiles", json::array({{{"uuid", "6a1f5e2c-3b7d-4c9e-8f10-2d4b6a8c0e13"},
                                             {"title", "Quorvane Survival"}}})}});
    TempDir data;
    fs::create_directories(data.path() / "Project Quorvane");
    write_file(
        data.path() / "Project Quorvane" / "config.json",
        json({{"ram_gb", 4}, {"gravit_ws_url", peer.url()}, {"gravit_bearer_token", ""}}).dump());
    const RunnerOutput run =
        run_invoke(data, {"--batch"},
                   "gravit_get_session\n"
                   "gravit_login {\"login\":\"demo\",\"password\":\"demo\",\"authId\":\"std\"}\n"
                   "gravit_get_session\n"
                   "gravit_get_profiles\n");
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], json::parse(R"({"ok":null})"));
    EXPECT_EQ(run.lines[1]["ok"]["username"], "demo") << run.lines[1];
    EXPECT_EQ(run.lines[2]["ok"]["accessToken"], run.lines[1]["ok"]["accessToken"]) << run.lines[2];
    ASSERT_TRUE(run.lines[3]["ok"].is_array()) << run.lines[3];
    ASSERT_FALSE(run.lines[3]["ok"].empty()) << run.lines[3];
    EXPECT_EQ(run.lines[3]["ok"][0].value("title", ""), "Quorvane Survival");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(forget_system_session());
}

}  // namespace
}  // namespace quorvane::test
