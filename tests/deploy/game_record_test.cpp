// The record of the started game in `game.pid`: a runner killed as it reports the launch leaves
// any game it started named whole, so the next PLAY is refused until that game has ended; a
// record that cannot be written does not stop the game and is reported with its reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/os_error.hpp"
#include "deploy/deploy_fixture.hpp"
#include "deploy/deploy_texts.hpp"
#include "game_process/game_pid.hpp"
#include "support/standin_game.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// The processes working in `folder`: a game the launcher starts runs in its client folder.
std::vector<std::uint32_t> processes_working_in(const fs::path& folder) {
    const fs::path wanted = fs::canonical(folder);
    std::vector<std::uint32_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const auto pid = game_process::parse_pid(entry.path().filename().string());
        if (!pid) continue;
        std::error_code link_ec;
        if (fs::read_symlink(entry.path() / "cwd", link_ec) == wanted) out.push_back(*pid);
    }
    return out;
}

// Every entry under `dir` with its kind, size and change time, but for the logs that every run
// adds to.
std::map<std::string, std::string> tree_state(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const auto name = e.path().filename();
        if (name == "discord-rpc.log" || name == "last-deploy-error.txt") continue;
        const auto status = e.symlink_status();
        const auto size = fs::is_regular_file(status) ? fs::file_size(e.path()) : 0;
        out[fs::relative(e.path(), dir).string()] =
            std::to_string(static_cast<int>(status.type())) + " " + std::to_string(size) + " " +
            std::to_string(e.last_write_time().time_since_epoch().count());
    }
    return out;
}

// The entries added, removed or changed from `before` to `after`.
std::vector<std::string> changed_entries(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after) {
    std::vector<std::string> out;
    for (const auto& [name, state] : after) {
        const auto was = before.find(name);
        if (was == before.end() || was->second != state) out.push_back(name);
    }
    for (const auto& [name, state] : before) {
        if (!after.contains(name)) out.push_back(name);
    }
    return out;
}

std::string record_in(const fs::path& data) {
    return fs::exists(data / "game.pid") ? read_file(data / "game.pid") : "(no record)";
}

template <typename Pred>
bool wait_until(Pred pred) {
    for (auto waited = 0ms; waited < patience; waited += 20ms) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

// Where the runner is killed: once it has reported the launch phase, right away or after a
// pause (the game's start is under way meanwhile), or on the report that follows it.
struct KillPoint {
    const char* name;
    std::chrono::microseconds pause;
    bool on_next_report;
};

TEST_F(Deploy, KilledAsItReportsTheLaunchTheStartedGameStaysRecorded) {
    const WaitingGame waiting = serve_waiting_game();
    const fs::path client = data / "clients" / "standin";
    const auto refused = json{{"error", std::string(deploy::game_already_running_text)}};
    const KillPoint kills[] = {
        {"on the launch report", 0us, false},  {"1 ms after it", 1000us, false},
        {"2 ms after it", 2000us, false},      {"3 ms after it", 3000us, false},
        {"5 ms after it", 5000us, false},      {"8 ms after it", 8000us, false},
        {"on the report after it", 0us, true},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.name);
        fs::remove_all(client / "logs");
        auto runner = start_runner();
        runner->write_stdin(std::string(login_line) + "gravit_deploy {}\n");
        bool launching = false;
        while (auto line = runner->read_line(patience)) {
            const json j = json::parse(*line, nullptr, false);
            if (!launching) {
                launching =
                    j.value("event", "") == "deploy-progress" && j["payload"]["phase"] == "launch";
                if (!launching || kill.on_next_report) continue;
            }
            std::this_thread::sleep_for(kill.pause);
            ::kill(runner->pid(), SIGKILL);
            break;
        }
        ASSERT_TRUE(launching) << runner->transcript();
        ASSERT_EQ(runner->wait_exit(patience), 128 + SIGKILL);

        // Whatever game the runner let start runs by now: it became the game before the runner
        // died. A record of a start cut short names no game of ours.
        const auto started = processes_working_in(client);
        ASSERT_LE(started.size(), 1u) << "two games in one client folder";
        // The report after the launch phase is about the running game.
        if (kill.on_next_report) {
            ASSERT_EQ(started.size(), 1u) << runner->transcript();
        }
        if (started.empty()) {
            EXPECT_EQ(game_process::read_game_pid(data), std::nullopt);
            continue;
        }
        const std::uint32_t game = started.front();
        ASSERT_EQ(record_in(data), std::to_string(game));

        // Once the game has written what it writes at its start, nothing else may change.
        ASSERT_TRUE(wait_until([&] {
            std::error_code ec;
            return fs::exists(client / "logs" / "latest.log", ec) &&
                   read_file(client / "logs" / "latest.log").find("started") != std::string::npos;
        }));
        fs::remove(data / "last-deploy-error.txt");
        const auto before = tree_state(data);
        const auto again = answers(std::string(login_line) + "gravit_deploy {}\n");
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[1], refused);
        EXPECT_EQ(read_file(data / "last-deploy-error.txt"),
                  "step=pid_file\n" + std::string(deploy::game_already_running_text));
        EXPECT_EQ(changed_entries(before, tree_state(data)), std::vector<std::string>{});

        waiting.end();
        ASSERT_TRUE(wait_until([&] { return !game_process::is_pid_alive(game); }));
        fs::remove(waiting.go);
    }

    // With the game gone, PLAY starts the next one.
    write_standin_script(served / "standin", {"log started", "exit 0"});
    serve("standin", served / "standin");
    const Outcome out = run("gravit_deploy {}", true, "game-stopped");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(events_of(out, "game-running").size(), 1u);
}

TEST_F(Deploy, ATemporaryRecordLeftUnderTheRunnersOwnIdStillLetsTheGameBeRecorded) {
    const WaitingGame waiting = serve_waiting_game();
    fs::create_directories(data);
    // What a launcher of the same id, killed before its rename, left behind.
    auto runner = start_runner(R"(printf 1 > "$2/game.pid.tmp-$$-0"; )");
    runner->write_stdin(std::string(login_line) + "gravit_deploy {}\n");
    std::optional<std::string> game;
    while (auto line = runner->read_line(patience)) {
        const json j = json::parse(*line, nullptr, false);
        if (j.value("event", "") == "game-running") {
            game = std::to_string(j["payload"].get<std::uint32_t>());
            break;
        }
    }
    ASSERT_TRUE(game) << runner->transcript();
    EXPECT_EQ(record_in(data), *game);
    EXPECT_EQ(read_file(stderr_file).find("game.pid could not be written"), std::string::npos);

    // Another launcher sees the game and starts no second one.
    const auto again = answers(std::string(login_line) + "gravit_deploy {}\n");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1], (json{{"error", std::string(deploy::game_already_running_text)}}));
    EXPECT_EQ(processes_working_in(data / "clients" / "standin").size(), 1u);
    waiting.end();
    runner->close_stdin();
    ASSERT_TRUE(wait_until([&] { return !game_process::is_pid_alive(std::stoul(*game)); }));
}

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
