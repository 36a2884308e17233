// PLAY and repair through the headless runner against the stand-in LaunchServer: each failing
// step with its answer, its standard-error line and `last-deploy-error.txt`; a deploy that starts
// the stand-in game; a repair; a game the client's start script runs, still found by a new
// runner; the Discord presence of a started game and its watch process; a deploy killed midway
// and run again.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"
#include "deploy/deploy_texts.hpp"
#include "game_process/game_pid.hpp"
#include "support/discord_peer.hpp"
#include "support/standin_game.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

enum class Record { None, Step, Guard };

struct FailureCase {
    const char* name;
    std::function<void(Deploy&, fs::path data, fs::path served)> arrange;
    bool sign_in;
    std::string answer_contains;  // the whole answer when `exact`
    bool exact;
    Record record;
    std::string step;
};

class DeployFailures : public Deploy {
protected:
    void check(const FailureCase& c) {
        SCOPED_TRACE(c.name);
        fs::remove(data / "last-deploy-error.txt");
        fs::remove(stderr_file);
        c.arrange(*this, data, served);
        const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const Outcome out = run("gravit_deploy {}", c.sign_in);
        const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        const auto answer = answer_of(out);
        ASSERT_TRUE(answer && answer->contains("error")) << (answer ? answer->dump() : "none");
        const std::string text = (*answer)["error"];
        if (c.exact) {
            EXPECT_EQ(text, c.answer_contains);
        } else {
            EXPECT_NE(text.find(c.answer_contains), std::string::npos) << text;
        }
        EXPECT_TRUE(events_of(out, "game-running").empty());

        const fs::path record = data / "last-deploy-error.txt";
        switch (c.record) {
            case Record::None:
                EXPECT_FALSE(fs::exists(record));
                EXPECT_EQ(out.stderr_text.find("[deploy]"), std::string::npos) << out.stderr_text;
                break;
            case Record::Guard:
                EXPECT_EQ(read_file(record), "step=" + c.step + "\n" + text);
                EXPECT_EQ(out.stderr_text.find("[deploy]"), std::string::npos) << out.stderr_text;
                break;
            case Record::Step: {
                const std::string line = "[deploy] step '" + c.step + "' failed: " + text + "\n";
                EXPECT_NE(out.stderr_text.find(line), std::string::npos) << out.stderr_text;
                const std::string file = read_file(record);
                const auto rest = "\nstep=" + c.step + "\n" + text;
                ASSERT_TRUE(file.starts_with("unix=") && file.ends_with(rest)) << file;
                const auto seconds = std::stoll(file.substr(5, file.size() - 5 - rest.size()));
                EXPECT_GE(seconds, before);
                EXPECT_LE(seconds, after);
                break;
            }
        }
    }
};

TEST_F(DeployFailures, EachFailingStepGivesItsTextLineAndRecord) {
    // A running game: the stand-in game itself, on the system's Java runtime.
    const fs::path other = tmp / "other-game";
    fs::create_directories(other);
    write_standin_script(other, {"wait-for never"});
    ChildProcess::Options game_options;
    game_options.args = {"-c", "cd \"$0\" && exec \"$1\" -jar \"$2\"", other.string(),
                         (*system_java_home() / "bin" / "java").string(),
                         standin_game_jar()->string()};
    game_options.capture_stdout = false;
    ChildProcess game("/bin/sh", game_options);
    // Once it has recorded its arguments the shell has become the game.
    for (int i = 0; i < 9000 && !fs::exists(other / "standin-args.bin"); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(other / "standin-args.bin"));
    const std::string game_pid_text = std::to_string(game.pid());

    const json no_launch_data = [] {
        json p = standin_profile_json();
        p.erase("mainClass");
        p.erase("classPath");
        return p;
    }();
    const std::vector<FailureCase> cases = {
        {"a running game named by game.pid",
         [&](Deploy&, fs::path d, fs::path) { write_file(d / "game.pid", game_pid_text); }, true,
         std::string(deploy::game_already_running_text), true, Record::Guard, "pid_file"},
        {"a client folder that cannot be made",
         [](Deploy&, fs::path d, fs::path) {
             fs::remove(d / "game.pid");
             fs::remove_all(d / "clients");
             write_file(d / "clients", "");
         },
         true, "os error", false, Record::Step, "mkdir_clients"},
        {"a configuration that does not load",
         [](Deploy&, fs::path d, fs::path) {
             fs::remove(d / "clients");
             fs::copy_file(d / "config.json", d / "config.good");
             write_file(d / "config.json", "{");
         },
         false, "", false, Record::Step, "load_config"},
        {"not signed in",
         [](Deploy&, fs::path d, fs::path) {
             fs::rename(d / "config.good", d / "config.json");
             (void)forget_system_session();
         },
         false, "Не авторизован", true, Record::None, ""},
        {"no profile published", [](Deploy& t, fs::path, fs::path) { t.publish(json::array()); },
         true, std::string(deploy::no_profiles_deploy_text), true, Record::None, ""},
        {"a profile without launch data and no document",
         [&](Deploy& t, fs::path, fs::path) { t.publish(json::array({no_launch_data})); }, true,
         "HTTP 404", false, Record::Step, "supplement_profile"},
        {"a client folder the server does not have",
         [](Deploy& t, fs::path, fs::path) {
             json p = standin_profile_json();
             p["dirName"] = "unpublished";
             t.publish(json::array({p}));
         },
         true, "unpublished", false, Record::Step, "sync_full_profile"},
        {"a Java runtime that cannot be had",
         [](Deploy& t, fs::path, fs::path) {
             json p = standin_profile_json();
             p["javaVersion"] = "99";
             t.publish(json::array({p}));
         },
         true, "", false, Record::Step, "ensure_java"},
        {"a client without its libraries",
         [](Deploy& t, fs::path d, fs::path s) {
             t.publish(json::array({standin_profile_json()}));
             fs::remove_all(s / "standin" / "libraries");
             fs::remove_all(d / "clients" / "standin" / "libraries");
         },
         true, "Launch: ", false, Record::Step, "launch_game"},
    };
    for (const auto& c : cases) check(c);
}

TEST_F(Deploy, StartsTheStandInGameAndHandsItToTheWatch) {
    const Outcome out = run("gravit_deploy {\"ramMb\":0}", true, "game-stopped");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    // "launch" comes last of the progress, then the game runs and ends.
    const auto progress = events_of(out, "deploy-progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(json::parse(progress.back()),
              json::parse(R"({"phase":"launch","file":"","current":0,"total":1,"speed_bps":0,
                              "percent":100.0})"));
    EXPECT_EQ(events_of(out, "game-running").size(), 1u);
    EXPECT_TRUE(events_of(out, "game-crashed").empty());
    const fs::path client = data / "clients" / "standin";
    EXPECT_NE(read_file(client / "logs" / "latest.log").find("started"), std::string::npos);
    // The memory of "ramMb": 0 is kept within the machine's limits.
    const auto jvm_args = read_nul_list(client / "standin-jvm-args.bin");
    EXPECT_NE(std::find(jvm_args.begin(), jvm_args.end(), "-Xmx2048M"), jvm_args.end());
    EXPECT_FALSE(fs::exists(data / "last-deploy-error.txt"));
    EXPECT_FALSE(fs::exists(data / "game.pid"));
}

TEST_F(Deploy, RepairVerifiesEverythingAndStartsNothing) {
    // Neither the profile nor the settings name a game server.
    auto config = json::parse(read_file(data / "config.json"));
    config["game_server_host"] = "";
    write_file(data / "config.json", config.dump());
    const fs::path client = data / "clients" / "standin";
    write_file(client / "servers.dat", "old list");
    write_file(client / "minecraft.jar", "damaged");
    const Outcome out = run("gravit_repair {}");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(read_file(client / "minecraft.jar"), read_file(*standin_game_jar()));
    // The profile names no server: the list is gone and not written again.
    EXPECT_FALSE(fs::exists(client / "servers.dat"));
    EXPECT_TRUE(events_of(out, "game-running").empty());
    EXPECT_FALSE(fs::exists(client / "standin-args.bin"));
}

// A client that brings its own start script: the launcher runs the shell, the shell runs the
// game's Java as its child. The launcher that started it goes away; the next one must still see
// the game and keep PLAY and repair off its folder until it has ended.
TEST_F(Deploy, GameOfTheStartScriptIsFoundAfterARestart) {
    const fs::path java = *system_java_home() / "bin" / "java";
    write_file(served / "standin" / "launch.sh",
               "\"" + java.string() + "\" -cp minecraft.jar " + std::string(standin_main_class) +
                   " --username \"$QUORVANE_USERNAME\"\nexit $?\n");
    const WaitingGame waiting = serve_waiting_game();
    const fs::path client = data / "clients" / "standin";

    const Outcome first = run("gravit_deploy {}", true, "game-running");
    ASSERT_EQ(answer_of(first), json::parse(R"({"ok":null})")) << first.stderr_text;
    const auto running = events_of(first, "game-running");
    ASSERT_EQ(running.size(), 1u);
    const std::string shell_pid = running.front();
    EXPECT_EQ(read_file(data / "game.pid"), shell_pid);
    for (int i = 0; i < 9000 && !fs::exists(client / "standin-args.bin"); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(client / "standin-args.bin")) << "the script did not start the game";

    // The runner that started the game has ended; a new one is the restarted launcher.
    const auto refused = json{{"error", std::string(deploy::game_already_running_text)}};
    const auto again = answers(std::string(login_line) +
                               "gravit_is_game_running\ngravit_deploy {}\ngravit_repair {}\n");
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[1], json::parse(R"({"ok":true})"));
    EXPECT_EQ(again[2], refused);
    EXPECT_EQ(again[3], refused);
    EXPECT_EQ(read_file(data / "last-deploy-error.txt"),
              "step=pid_file\n" + std::string(deploy::game_already_running_text));
    EXPECT_EQ(read_file(data / "game.pid"), shell_pid);
    EXPECT_TRUE(fs::exists(client / "standin-args.bin")) << "repair ran under the game";

    // Once the game has ended, its shell goes with it and the record with that.
    waiting.end();
    for (int i = 0; i < 9000 && game_process::read_game_pid(data); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(answers("gravit_is_game_running\n"),
              std::vector<json>{json::parse(R"({"ok":false})")});
    EXPECT_FALSE(fs::exists(data / "game.pid"));
}

// The watch of a started game with the real sink: the runner's presence turns to the game, the
// presence-watch process it starts of itself shows the game on a connection of its own, and both
// give way once the game has ended.
TEST_F(Deploy, GameWatchShowsTheGameInDiscordThroughItsOwnWatchProcess) {
    fs::create_directories(tmp / "run");
    DiscordStandIn discord(tmp / "run" / "discord-ipc-0");
    runner_env = {"XDG_RUNTIME_DIR=" + (tmp / "run").string(), "TMPDIR=" + (tmp / "run").string()};
    const WaitingGame waiting = serve_waiting_game();
    const fs::path client = data / "clients" / "standin";

    auto runner = start_runner();
    runner->write_stdin(std::string(login_line) + "gravit_deploy {}\n");
    std::optional<std::uint64_t> game;
    while (!game) {
        auto line = runner->read_line(patience);
        ASSERT_TRUE(line) << runner->transcript();
        const json j = json::parse(*line, nullptr, false);
        if (j.value("event", "") == "game-running") game = j["payload"].get<std::uint64_t>();
    }

    // "in_game" with the game's id from two connections: the runner's own, then the watch's.
    std::map<int, json> in_game;  // connection -> the activity shown
    std::optional<int> launcher_conn;
    while (in_game.size() < 2) {
        const json frame = discord.next("frame", 30s);
        const json& payload = frame["payload"];
        if (payload.value("cmd", "") != "SET_ACTIVITY") continue;
        const json& activity = payload["args"]["activity"];
        if (!activity.is_object()) continue;
        if (activity.value("state", "") == "Запуск клиента…")
            launcher_conn = frame["conn"].get<int>();
        if (activity.value("state", "") == "В игре" && payload["args"]["pid"] == *game) {
            in_game[frame["conn"].get<int>()] = activity;
        }
    }
    ASSERT_TRUE(launcher_conn);
    ASSERT_TRUE(in_game.contains(*launcher_conn));
    const int watch_conn =
        in_game.begin()->first == *launcher_conn ? in_game.rbegin()->first : in_game.begin()->first;
    EXPECT_EQ(in_game[watch_conn]["details"], in_game[*launcher_conn]["details"]);
    const std::string log = read_file(data / "discord-rpc.log");
    EXPECT_NE(log.find(fmt::format(" for game={}\n", *game)), std::string::npos) << log;
    EXPECT_NE(log.find(fmt::format("presence-watch start game_pid={} details=", *game)),
              std::string::npos)
        << log;

    // The game ends: the runner shows the launcher again, the watch clears its activity and ends.
    waiting.end();
    bool launcher_back = false, watch_cleared = false;
    while (!launcher_back || !watch_cleared) {
        const json frame = discord.next("frame", 30s);
        const json& payload = frame["payload"];
        if (payload.value("cmd", "") != "SET_ACTIVITY") continue;
        const json& activity = payload["args"]["activity"];
        if (frame["conn"] == *launcher_conn && activity.is_object() &&
            activity.value("state", "") == "В лаунчере") {
            launcher_back = true;
        }
        if (frame["conn"] == watch_conn && activity.is_null()) watch_cleared = true;
    }
    for (int i = 0; i < 500; ++i) {
        if (read_file(data / "discord-rpc.log")
                .find(fmt::format("presence-watch end game_pid={}", *game)) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(read_file(data / "discord-rpc.log")
                  .find(fmt::format("presence-watch end game_pid={}", *game)),
              std::string::npos);
}

TEST_F(Deploy, KilledMidwayThenRunAgain) {
    // The client comes slowly, so the runner is killed while its files arrive.
    write_file(served / "standin" / "big.bin", std::string(4 << 20, 'x'));
    serve("standin", served / "standin", {{"throttle", 256 << 10}});
    {
        auto runner = start_runner();
        runner->write_stdin(login_line);
        runner->write_stdin("gravit_deploy {}\n");
        bool downloading = false;
        while (auto line = runner->read_line(patience)) {
            const json j = json::parse(*line, nullptr, false);
            if (j.value("event", "") == "deploy-progress" && j["payload"]["phase"] == "download") {
                downloading = true;
                break;
            }
        }
        ASSERT_TRUE(downloading) << runner->transcript();
        ::kill(runner->pid(), SIGKILL);
        EXPECT_EQ(runner->wait_exit(patience), 128 + SIGKILL);
    }
    serve("standin", served / "standin");
    const Outcome out = run("gravit_deploy {}", true, "game-stopped");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(read_file(data / "clients" / "standin" / "big.bin").size(), 4u << 20);
    EXPECT_EQ(events_of(out, "game-running").size(), 1u);
}

}  // namespace
}  // namespace quorvane::test
