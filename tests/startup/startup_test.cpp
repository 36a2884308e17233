// Start-up pieces: game.pid, the clean-ups and the presence holder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "discord/presence.hpp"
#include "game_process/game_pid.hpp"
#include "gravit/download/early_download.hpp"
#include "lib/startup.hpp"
#include "platform/spawn.hpp"
#include "platform/temp_dir.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "update_runner/cleanup.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

TEST(GamePid, ParsesUnsignedDecimalsOnly) {
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"42", 42u},
        {"+42", 42u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"12x", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 42", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, pid] : cases) EXPECT_EQ(game_process::parse_pid(text), pid) << text;
}

TEST(GamePid, KeepsOnlyALiveJavaProcess) {
    test::TempDir dir;
    const fs::path file = dir.path() / "game.pid";
    auto read_with = [&](const std::string& content) {
        test::write_file(file, content);
        return game_process::read_game_pid(dir.path());
    };

    // Unparsable content answers none and leaves the file.
    EXPECT_EQ(read_with("letters"), std::nullopt);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(game_process::read_game_pid(dir.path() / "missing"));

    // An ended process: none, and the file is gone.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(read_with(std::to_string(child)), std::nullopt);
    EXPECT_FALSE(fs::exists(file));

    // A live process that is not a Java runtime (this test) is not our game.
    EXPECT_EQ(read_with(std::to_string(::getpid())), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(game_process::is_pid_alive(static_cast<std::uint32_t>(::getpid())));
    EXPECT_FALSE(game_process::is_pid_alive(0));
}

TEST(GamePid, FindsALiveJavaGameWithBlanksAround) {
    const char* java = "/usr/bin/java";
    if (!fs::exists(java)) GTEST_SKIP() << "no Java runtime installed";
    test::TempDir dir;
    // A Java process that reads its program from standard input, so it waits until the test
    // closes the pipe.
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    pid_t game = ::fork();
    if (game == 0) {
        ::dup2(in[0], 0);
        ::close(in[1]);
        ::execl(java, "java", "--source", "17", "/dev/stdin", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    const fs::path exe = "/proc/" + std::to_string(game) + "/exe";
    for (int i = 0; i < 500; ++i) {  // until the child has become the Java runtime
        std::error_code ec;
        if (fs::read_symlink(exe, ec).filename() == "java") break;
        ::usleep(10000);
    }
    test::write_file(dir.path() / "game.pid", " " + std::to_string(game) + "\r\n");
    EXPECT_EQ(game_process::read_game_pid(dir.path()), static_cast<std::uint32_t>(game));
    EXPECT_TRUE(fs::exists(dir.path() / "game.pid"));
    ::close(in[1]);
    ::kill(game, SIGKILL);
    ::waitpid(game, nullptr, 0);
    EXPECT_FALSE(game_process::is_pid_alive(static_cast<std::uint32_t>(game)));
    EXPECT_EQ(game_process::read_game_pid(dir.path()), std::nullopt);
    EXPECT_FALSE(fs::exists(dir.path() / "game.pid"));
}

// A game started through a client's start script is recorded as the shell running that script.
// Only that shell counts: not a shell running anything else, not another data directory's
// client, not a program that only borrows the shell's name.
TEST(GamePid, TakesTheShellOfAClientStartScript) {
    test::TempDir dir;
    const fs::path data = dir.path() / "data";
    const std::string waits = "sleep 30\nexit 0\n";
    test::write_file(data / "clients" / "standin" / "launch.sh", waits);
    test::write_file(data / "clients" / "standin" / "other.sh", waits);
    test::write_file(dir.path() / "elsewhere" / "clients" / "standin" / "launch.sh", waits);
    test::write_file(data / "clients" / "python" / "launch.sh", "import time\ntime.sleep(30)\n");
    struct Case {
        const char* label;
        std::vector<std::string> command;  // run by /bin/sh -c, so `exec -a` can set argv[0]
        bool ours;
    };
    const std::string script = (data / "clients" / "standin" / "launch.sh").string();
    const Case cases[] = {
        {"the client's start script", {"exec /bin/sh \"$1\"", script}, true},
        {"through a link to the data directory",
         {"exec /bin/sh \"$1\"",
          (dir.path() / "link" / "clients" / "standin" / "launch.sh").string()},
         true},
        {"another script of the client",
         {"exec /bin/sh \"$1\"", (data / "clients" / "standin" / "other.sh").string()},
         false},
        {"another data directory's client",
         {"exec /bin/sh \"$1\"",
          (dir.path() / "elsewhere" / "clients" / "standin" / "launch.sh").string()},
         false},
        {"a shell running a command", {"exec /bin/sh -c 'sleep 30; exit 0'"}, false},
        {"the script under another shell", {"exec /bin/bash \"$1\"", script}, false},
        {"another program named as the shell",
         {"exec -a /bin/sh python3 \"$1\"", (data / "clients" / "python" / "launch.sh").string()},
         false},
    };
    fs::create_directory_symlink(data, dir.path() / "link");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"-c", c.command.front(), "sh"};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        auto child = platform::spawn_detached({"/bin/bash", args, dir.path(), {}});
        ASSERT_TRUE(child);
        // Until the shell that ran the command line has made way for the program.
        const fs::path cmdline = "/proc/" + std::to_string(child->pid()) + "/cmdline";
        // (While a program is being replaced its command line reads empty.)
        const std::string launcher_shell("/bin/bash\0-c\0", 13);
        for (int i = 0; i < 500; ++i) {
            const std::string now = test::read_file(cmdline);
            if (!now.empty() && !now.starts_with(launcher_shell)) break;
            ::usleep(10000);
        }
        test::write_file(data / "game.pid", std::to_string(child->pid()));
        EXPECT_EQ(game_process::read_game_pid(data).has_value(), c.ours);
        EXPECT_EQ(fs::exists(data / "game.pid"), c.ours);
        // The shell leads a session of its own: its group goes with it, the sleep included.
        ::kill(-static_cast<pid_t>(child->pid()), SIGKILL);
        for (int i = 0; i < 500; ++i) {
            auto ended = child->try_wait();
            if (!ended || *ended) break;
            ::usleep(10000);
        }
    }
    // Once the shell has ended, the record goes.
    EXPECT_EQ(game_process::read_game_pid(data), std::nullopt);
}

TEST(Startup, RemovesJavaStagingFoldersOnly) {
    test::TempDir dir;
    for (const char* name : {".jre-staging-", ".jre-staging-17-abc", "jre-staging-1",
                             ".jre-staging", "17", ".jre-staging-x/inner"}) {
        fs::create_directories(dir.path() / "java" / name);
    }
    // Only folders go: a file or a link of that name stays, and the link's target too.
    test::write_file(dir.path() / "java" / ".jre-staging-file", "x");
    fs::create_directories(dir.path() / "kept");
    fs::create_directory_symlink(dir.path() / "kept", dir.path() / "java" / ".jre-staging-link");
    lib::remove_jre_staging(dir.path());
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path() / "java"))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"jre-staging-1", ".jre-staging", "17",
                                           ".jre-staging-file", ".jre-staging-link"}));
    EXPECT_TRUE(fs::exists(dir.path() / "kept"));
    lib::remove_jre_staging(dir.path() / "nowhere");  // nothing to list: no failure
}

// Downloads a deploy fetched ahead and never took (the process ended first) go at the next
// start; nothing else of the data directory does.
TEST(Startup, RemovesDeployStagingFolders) {
    test::TempDir dir;
    for (const char* name :
         {".deploy-staging-12-0", ".deploy-staging-12-1/inner", "clients", "deploy-staging-1"}) {
        fs::create_directories(dir.path() / name);
    }
    test::write_file(dir.path() / ".deploy-staging-12-0" / "forge.jar", "PK");
    test::write_file(dir.path() / ".deploy-staging-file", "x");
    lib::remove_deploy_staging(dir.path());
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"clients", "deploy-staging-1", ".deploy-staging-file"}));
}

// A second start of the launcher cleans up while the first one may be in the middle of PLAY:
// the staging folders of a running launcher stay; those of an ended process, of a running
// program that is not the launcher and of a name without a process id go.
TEST(Startup, StagingFoldersOfARunningLauncherStay) {
    test::TempDir dir;
    // Another launcher: a child of this very program, waiting until the test lets it go.
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);  // the other programs must not hold it open
    const pid_t launcher = ::fork();
    if (launcher == 0) {
        ::close(gate[1]);
        char c;
        (void)::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // Once it has said so, the shell runs in place of this program.
    test::ChildProcess::Options options;
    options.args = {"-c", "echo ready; exec sleep 60"};
    test::ChildProcess other("/bin/sh", options);
    ASSERT_EQ(other.read_line(std::chrono::seconds(60)), "ready");

    struct Case {
        const char* owner;
        std::string id;
        bool stays;
    };
    const Case cases[] = {
        {"this launcher", std::to_string(::getpid()), true},
        {"another running launcher", std::to_string(launcher), true},
        {"an ended process", std::to_string(ended), false},
        {"a running program that is not the launcher", std::to_string(other.pid()), false},
        {"no process id", "x", false},
    };
    const std::pair<fs::path, std::string_view> places[] = {
        {dir.path() / "java", lib::jre_staging_prefix},
        {dir.path(), gravit::staging_folder_prefix},
    };
    for (const auto& [folder, prefix] : places) {
        for (const auto& c : cases) {
            fs::create_directories(folder / (std::string(prefix) + c.id + "-0") / "bin");
        }
    }
    lib::remove_jre_staging(dir.path());
    lib::remove_deploy_staging(dir.path());
    for (const auto& [folder, prefix] : places) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(prefix) + " of " + c.owner);
            EXPECT_EQ(fs::exists(folder / (std::string(prefix) + c.id + "-0") / "bin"), c.stays);
        }
    }
    ::close(gate[1]);
    ::waitpid(launcher, nullptr, 0);
}

TEST(Cleanup, StaleExtractFoldersAndOldInstaller) {
    test::TempDir dir;
    const fs::path temp = dir.path() / "tmp";
    for (const char* name : {"quorvane-extract-7", "quorvane-extractor", "quorvane-test-extract-1",
                             "Quorvane-Extract-7", "other", "quorvane-extract-running/bin"}) {
        fs::create_directories(temp / name);
    }
    test::write_file(temp / "quorvane-extract-file", "a file stays");
    const fs::path installer = temp / std::string(platform::installer_download_name());
    test::write_file(installer, "old");
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(installer));

    // Exactly seven days: stays. One second more: removed.
    update_runner::cleanup_stale_temp(temp, temp / "quorvane-extract-running" / "bin" / "launcher",
                                      written + update_runner::stale_installer_age);
    EXPECT_TRUE(fs::exists(installer));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(temp)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Quorvane-Extract-7", "other",
                                           "quorvane-extract-running", "quorvane-extract-file",
                                           std::string(platform::installer_download_name())}));
    update_runner::cleanup_stale_temp(
        temp, std::nullopt, written + update_runner::stale_installer_age + std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_FALSE(fs::exists(temp / "quorvane-extract-running"));
}

TEST(TempDir, IsPrivate) {
    test::TempDir dir;
    const fs::path temp = dir.path() / "private";
    ASSERT_TRUE(platform::ensure_private_temp_dir(temp));
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Presence, KindsDetailsAndIds) {
    test::TempDir data;
    ::setenv("LOCALAPPDATA", data.path().c_str(), 1);
    ::unsetenv("QUORVANE_DISCORD_CLIENT_ID");
    EXPECT_EQ(discord::create_discord_presence(std::string(" 123 "))->snapshot().client_id, "123");
    EXPECT_NE(discord::create_discord_presence(std::string("   "))->snapshot().client_id, "");
    EXPECT_NE(discord::create_discord_presence(std::string("12a"))->snapshot().client_id, "12a");
    ::setenv("QUORVANE_DISCORD_CLIENT_ID", "987", 1);
    auto p = discord::create_discord_presence(std::string("123"));
    ::unsetenv("QUORVANE_DISCORD_CLIENT_ID");
    EXPECT_EQ(p->snapshot().client_id, "987");
    EXPECT_EQ(p->snapshot().kind, discord::PresenceKind::Idle);

    const auto own = static_cast<std::uint32_t>(::getpid());
    discord::set_presence_kind(*p, discord::PresenceKind::InGame, std::string("Steve"), 4242u);
    discord::set_presence_kind(*p, discord::PresenceKind::InGame, std::nullopt, std::nullopt);
    EXPECT_EQ(p->snapshot().pid, 4242u);  // in_game without a pid keeps the stored one
    EXPECT_EQ(p->snapshot().details, "Steve");
    discord::set_presence_kind(*p, discord::PresenceKind::InLauncher, std::nullopt, std::nullopt);
    EXPECT_EQ(p->snapshot().pid, own);
    EXPECT_EQ(p->snapshot().details, "Steve");
    EXPECT_FALSE(discord::discord_set_presence(*p, "IDLE", std::nullopt));
    EXPECT_EQ(p->snapshot().kind, discord::PresenceKind::InLauncher);
    discord::discord_clear_presence(*p);
    EXPECT_EQ(p->snapshot().kind, discord::PresenceKind::Idle);
    EXPECT_EQ(p->snapshot().details, "");
}

}  // namespace
}  // namespace quorvane
