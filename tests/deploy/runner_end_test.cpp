// The headless runner ends with its input, whatever its runs left behind: a download started
// ahead of a step that never came is cancelled, and its staging folder goes with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"
#include "gravit/download/early_download.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::vector<std::string> staging_folders(const fs::path& data) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(gravit::staging_folder_prefix)) out.push_back(name);
    }
    return out;
}

TEST_F(Deploy, TheRunnerEndsWithItsInputWhileAnEarlyDownloadRuns) {
    // A large server list on a slow link: its download, started with the run, takes a minute.
    write_file(served / "standin" / "servers.dat", std::string(8 << 20, '\x0a'));
    serve("standin", served / "standin", {{"throttle", 128 << 10}});
    for (const char* command : {"gravit_deploy {}", "gravit_repair {}"}) {
        SCOPED_TRACE(command);
        // The run fails at the hashed tree, long before it would take the list.
        peer.control({{"on", "update"}, {"error", "boom"}, {"times", 1}});
        auto runner = start_runner();
        runner->write_stdin(login_line);
        runner->write_stdin(std::string(command) + "\n");
        std::optional<json> answer;
        for (int answers = 0; answers < 2;) {
            auto line = runner->read_line(patience);
            ASSERT_TRUE(line) << runner->transcript();
            json j = json::parse(*line, nullptr, false);
            if (j.contains("ok") || j.contains("error")) {
                ++answers;
                answer = std::move(j);
            }
        }
        ASSERT_EQ(*answer, json::parse(R"({"error":"WebSocket: boom"})")) << runner->transcript();
        // The list is still on its way.
        bool list_requested = false;
        while (!list_requested) {
            list_requested = peer.next("http", patience).value("path", "") == "/standin/servers.dat";
        }
        ASSERT_FALSE(staging_folders(data).empty());

        runner->close_stdin();
        EXPECT_EQ(runner->wait_exit(10s), 1) << runner->transcript();
        EXPECT_EQ(staging_folders(data), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quorvane::test
