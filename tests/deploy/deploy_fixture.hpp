#pragma once
// PLAY and repair through the headless runner against the stand-in LaunchServer: a data
// directory set up for it, the client folder it serves and the runner that plays the page.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/launchserver_peer.hpp"
#include "support/standin_deploy.hpp"
#include "support/standin_game.hpp"
#include "support/system_session.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

inline constexpr std::string_view login_line =
    "gravit_login {\"login\":\"demo\",\"password\":\"demo\",\"authId\":\"std\"}\n";
// Bounds a stuck run only; every wait ends on an answer or an event.
inline constexpr auto patience = std::chrono::milliseconds(std::chrono::seconds(180));

// A data directory set up for the stand-in LaunchServer, a client folder it serves and the
// runner that plays the page.
class Deploy : public ::testing::Test {
public:
    using json = nlohmann::json;
    using path = std::filesystem::path;

    void SetUp() override {
        if (!standin_game_jar() || !system_java_home()) GTEST_SKIP() << "no JDK";
        ASSERT_TRUE(forget_system_session());
        publish_standin_game(peer, data, served, {"log started", "exit 0"});
    }
    void TearDown() override { (void)forget_system_session(); }

    void serve(const std::string& name, const path& folder, json options = json::object()) {
        serve_client_dir(peer, name, folder, std::move(options));
    }
    void publish(const json& profiles) { peer.control({{"profiles", profiles}}); }

    // A served stand-in game that runs until end() is called, at the latest when the test ends.
    struct WaitingGame {
        path go;
        void end() const { write_file(go, ""); }
        ~WaitingGame() { end(); }
    };
    WaitingGame serve_waiting_game() {
        write_standin_script(served / "standin", {"log started", "wait-for go", "exit 0"});
        serve("standin", served / "standin");
        return WaitingGame{data / "clients" / "standin" / "go"};
    }

    // The runner with its standard error going to a file of its own. `first` is shell text run
    // before it, in the process that becomes the runner, with the data directory as "$2".
    std::unique_ptr<ChildProcess> start_runner(const std::string& first = "") {
        ChildProcess::Options options;
        options.args = {"-c", first + "exec \"$0\" --batch 2>\"$1\"",
                        built_program("quorvane-invoke").string(), stderr_file.string(),
                        data.string()};
        options.env = {"LOCALAPPDATA=" + (tmp / "appdata").string()};
        options.env.insert(options.env.end(), runner_env.begin(), runner_env.end());
        options.pipe_stdin = true;
        return std::make_unique<ChildProcess>("/bin/sh", options);
    }

    struct Outcome {
        std::vector<json> lines;  // the events and answers after the sign-in
        std::string stderr_text;
    };
    // Signs in, runs `command` and reads until its answer (and, with `until_event`, until that
    // event too).
    Outcome run(const std::string& command, bool sign_in = true,
                const std::string& until_event = "") {
        auto runner = start_runner();
        if (sign_in) runner->write_stdin(login_line);
        runner->write_stdin(command + "\n");
        Outcome out;
        int answers = 0;
        bool answered = false, event_seen = until_event.empty();
        while (!answered || !event_seen) {
            auto line = runner->read_line(patience);
            if (!line) break;
            json j = json::parse(*line, nullptr, false);
            if (j.contains("ok") || j.contains("error")) {
                if (++answers == (sign_in ? 1 : 0)) {
                    EXPECT_TRUE(j.contains("ok")) << *line;
                    continue;
                }
                answered = true;
            } else if (sign_in && answers == 0) {
                continue;
            }
            if (j.value("event", "") == until_event) event_seen = true;
            out.lines.push_back(std::move(j));
        }
        EXPECT_TRUE(answered && event_seen) << runner->transcript();
        runner->close_stdin();
        runner->terminate();
        out.stderr_text = read_file(stderr_file);
        return out;
    }

    // Runs the lines of `batch` in a fresh runner to its end; the answers, one per line.
    std::vector<json> answers(const std::string& batch) {
        auto runner = start_runner();
        runner->write_stdin(batch);
        runner->close_stdin();
        std::vector<json> out;
        for (const auto& line : runner->read_all_lines(patience)) {
            json j = json::parse(line, nullptr, false);
            if (j.contains("ok") || j.contains("error")) out.push_back(std::move(j));
        }
        return out;
    }

    static std::optional<json> answer_of(const Outcome& o) {
        for (const auto& l : o.lines) {
            if (l.contains("ok") || l.contains("error")) return l;
        }
        return std::nullopt;
    }
    static std::vector<std::string> events_of(const Outcome& o, std::string_view name) {
        std::vector<std::string> out;
        for (const auto& l : o.lines) {
            if (l.value("event", "") == name) out.push_back(l["payload"].dump());
        }
        return out;
    }

    TempDir tmp;
    path data = tmp / "appdata" / "Project Quorvane";
    path served = tmp / "served";
    path stderr_file = tmp / "runner-stderr.txt";
    std::vector<std::string> runner_env;  // added to the runner's environment
    LaunchServerPeer peer;
};

}  // namespace quorvane::test
