// The refresh schedule with an injected clock, the presence-watch mode's arguments, and the
// watch itself, in process and as the detached launcher program.
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "discord/presence_loop.hpp"
#include "discord/presence_watch.hpp"
#include "discord_fixture.hpp"
#include "lib/process_modes.hpp"
#include "support/launchserver_peer.hpp"

namespace quorvane::test {
namespace {

// A process id that has just ended (and been reaped), so nothing runs under it.
std::uint32_t ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint32_t>(child);
}

runtime::Task<bool> fake_sleep(std::chrono::seconds* clock, int* left, std::chrono::seconds pause) {
    *clock += pause;
    co_return (*left)-- > 0;
}

TEST(PresenceSchedule, RefreshesAt2_7_19_44ThenEvery20Seconds) {
    runtime::Runtime rt(1);
    std::chrono::seconds clock{0};
    int left = 6;
    std::vector<long> at;
    discord::PresenceSleep sleep = [&clock, &left](std::chrono::seconds pause) {
        return fake_sleep(&clock, &left, pause);
    };
    std::function<void()> refresh = [&] { at.push_back(static_cast<long>(clock.count())); };
    run(rt, discord::run_presence_schedule(std::move(sleep), std::move(refresh)));
    EXPECT_EQ(at, (std::vector<long>{2, 7, 19, 44, 64, 84}));
}

TEST_F(DiscordTest, WatchArgumentsWithoutAValidPid) {
    const std::vector<std::vector<std::string>> cases = {
        {"launcher", "--discord-presence"},
        {"launcher", "--discord-presence", "--pid=-1"},
        {"launcher", "--discord-presence", "--pid=4294967296"},
        {"launcher", "--discord-presence", "--pid=12x", "--details=Steve"},
        {"launcher", "--discord-presence", "--pid="},
        {"launcher", "--pid=42", "--discord-presence", "--pid=+"},
    };
    for (const auto& args : cases) {
        const auto before = log_lines().size();
        EXPECT_TRUE(lib::run_presence_watch(args)) << args.back();
        EXPECT_EQ(log_lines(before), std::vector<std::string>{"presence-watch missing --pid="})
            << args.back();
    }
    // Without the mode's own argument nothing happens, whatever else is there.
    const auto before = log_lines().size();
    EXPECT_FALSE(
        lib::run_presence_watch({"launcher", "--pid=1", "--details=x", "--Discord-presence"}));
    EXPECT_EQ(log_lines(before).size(), 0u);
}

// A watched process that has already ended: shown, cleared, done, with no refresh between.
TEST_F(DiscordTest, WatchOfAnEndedProcess) {
    DiscordStandIn discord(socket());
    const auto game = ended_pid();
    const auto before = log_lines().size();
    discord::WatchSettings settings{std::chrono::milliseconds(50), quick};
    discord::run_presence_watch("+" + std::to_string(game), "", settings);
    EXPECT_EQ(log_lines(before),
              (std::vector<std::string>{
                  fmt::format("presence-watch start game_pid={} details=", game),
                  "init client_id=" + std::string(build::discord_app_id),
                  "connected",
                  fmt::format("set ok kind=InGame pid={} details=Project Quorvane", game),
                  "cleared",
                  fmt::format("presence-watch end game_pid={}", game),
              }));
    (void)discord.next("frame");
    auto shown = discord.next("frame")["payload"]["args"];
    EXPECT_EQ(shown["pid"], game);
    EXPECT_EQ(shown["activity"]["state"], "В игре");
}

// The watch follows a live process until it ends, refreshing between looks.
TEST_F(DiscordTest, WatchFollowsALiveProcess) {
    DiscordStandIn discord(socket());
    const pid_t game = ::fork();
    if (game == 0) {
        ::usleep(600 * 1000);
        ::_exit(0);
    }
    std::thread reaper([game] { ::waitpid(game, nullptr, 0); });
    discord::WatchSettings settings{std::chrono::milliseconds(100), quick};
    discord::run_presence_watch(std::to_string(game), "Стив", settings);
    reaper.join();
    auto lines = log_lines();
    const auto oks = std::count(lines.begin(), lines.end(),
                                fmt::format("set ok kind=InGame pid={} details=Стив", game));
    EXPECT_GE(oks, 2);
    EXPECT_EQ(lines.back(), fmt::format("presence-watch end game_pid={}", game));
}

std::filesystem::path launcher_program() {
    return std::filesystem::path(QUORVANE_BINARY_DIR) / "quorvane-launcher";
}

// The launcher program in the mode, as the watcher is started: it ends with 0 by itself.
TEST_F(DiscordTest, LauncherProgramInWatchMode) {
    DiscordStandIn discord(socket());
    ::setenv("QUORVANE_DISCORD_CLIENT_ID", "555", 1);
    const auto game = ended_pid();
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string program = launcher_program().string();
        const std::string pid_arg = fmt::format("--pid={}", game);
        ::execl(program.c_str(), program.c_str(), "--discord-presence", pid_arg.c_str(),
                "--details=Steve", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto lines = log_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "init client_id=555");
    EXPECT_EQ(lines.back(), fmt::format("presence-watch end game_pid={}", game));
    EXPECT_EQ(discord.next("frame")["payload"]["client_id"], "555");
}

// The watcher is started detached: it is no child of ours and leaves no zombie.
TEST_F(DiscordTest, SpawnedWatchIsDetached) {
    const auto game = ended_pid();
    discord::spawn_presence_watch_of(launcher_program(), game, "Стив Стивов");
    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    const std::string prefix = "spawned presence watch pid=";
    ASSERT_TRUE(lines.back().starts_with(prefix)) << lines.back();
    const auto watcher = std::stoul(lines.back().substr(prefix.size()));
    EXPECT_TRUE(lines.back().ends_with(fmt::format(" for game={}", game)));
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(watcher), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    const auto end_line = fmt::format("presence-watch end game_pid={}", game);
    const auto start_line =
        fmt::format("presence-watch start game_pid={} details=Стив Стивов", game);
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        lines = log_lines();
        ended = std::find(lines.begin(), lines.end(), end_line) != lines.end();
        if (!ended) ::usleep(50 * 1000);
    }
    EXPECT_TRUE(ended);
    EXPECT_NE(std::find(lines.begin(), lines.end(), start_line), lines.end());

    discord::spawn_presence_watch_of(dir / "no-such-program", game, "x");
    EXPECT_EQ(log_lines().back(),
              "spawn presence watch failed: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane::test
