// Starting the game for real: the argument file of a Java 9+ runtime on the stand-in game (every
// argument arrives unchanged, no token in the process table, the file private and gone when the
// child is released), the command line of a Java 8 runtime, the start script, the failures, and
// the game's process noted before it runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <thread>

#include "launch/argfile.hpp"
#include "launch/find_java.hpp"
#include "launch/launch_game.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "support/standin_game.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using namespace std::chrono_literals;

// A bound so that a broken start fails the test instead of hanging it; no speed is asserted.
constexpr auto patience = 60s;

// Polls until the child ends and returns its exit code. An error or a timeout records a failure
// and returns -1, so a caller expecting 0 fails as well.
std::int32_t wait_exit(platform::ChildProcess& child) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        auto state = child.try_wait();
        if (!state) ADD_FAILURE() << state.error().message();
        if (!state) return -1;
        // The result has two layers: the outer one tells whether asking worked, the inner one is
        // empty while the child still runs.
        if (*state) return **state;
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the child did not end";
    return -1;
}

// Reports a timeout through its result and records no failure, so the caller has to assert on it.
bool wait_file(const fs::path& p) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The kernel ends each argument with a zero byte, the last one included. Turning them into spaces
// makes the text searchable and leaves one space at its end.
std::string proc_cmdline(std::uint32_t pid) {
    std::string text = test::read_file("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text) c = c == '\0' ? ' ' : c;
    return text;
}

// The execute permission is needed because these files are started directly in place of a java
// program.
void write_script(const fs::path& file, std::string_view body) {
    test::write_file(file, body);
    fs::permissions(file, fs::perms::owner_all);
}

TEST(Spawn, Java9ReadsEveryArgumentFromAPrivateFile) {
    if (!test::standin_game_jar()) GTEST_SKIP() << "no JDK";
    test::TempDir tmp;
    auto client = test::make_standin_client(tmp / "data");
    // Each value would be changed or split by an argument file without proper quoting: spaces and
    // line breaks separate arguments, # opens a comment, and quotes and backslashes have their own
    // meaning. The empty one would vanish.
    client.profile.clientArgs = {"",       "a b",      "q\"uote",     "back\\slash",
                                 "#hash",  "@at",      "line\nbreak", "tab\there",
                                 "Привет", "'single'", "end\\"};
    // Keeps the game running until the file "release" appears, so its process entry and the
    // argument file can be inspected meanwhile.
    test::write_standin_script(client.dirs.client, {"wait-for release", "exit 0"});
    const auto session = test::standin_session();
    launch::LaunchSettings settings{1024, "https://site.example", "bearer-secret", false, "", 0,
                                    "en"};
    auto command = launch::java_client_command(session, client.profile, client.dirs, settings);
    ASSERT_TRUE(command) << command.error().text();
    // The JVM decodes its arguments by the locale, so the Cyrillic one needs UTF-8 whatever the
    // environment of the test run is.
    command->env = {{"LC_ALL", "C.UTF-8"}};
    const auto args = command->args;

    auto child = launch::spawn_game(*command, client.dirs.root);
    ASSERT_TRUE(child) << child.error().text();
    // Once this file exists the game has received its arguments, so the process entry read next
    // shows the Java program.
    ASSERT_TRUE(wait_file(client.dirs.client / "standin-args.bin"));

    // Nothing secret in the world-readable command line, only the argument file.
    const std::string cmdline = proc_cmdline(child->pid());
    for (std::string_view secret : {"session-token", "oauth-token", "bearer-secret"}) {
        EXPECT_EQ(cmdline.find(secret), std::string::npos) << secret;
    }
    const auto at = cmdline.find(" @");
    ASSERT_NE(at, std::string::npos) << cmdline;
    // Cuts out the path between " @" and the final space, which relies on the file being the last
    // argument. For "java @/t/f " the length is 11 and at is 4, so 4 characters from position 6
    // give "/t/f".
    const fs::path argfile = cmdline.substr(at + 2, cmdline.size() - at - 3);
    struct stat st {};
    ASSERT_EQ(::stat(argfile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(argfile.parent_path(), platform::private_temp_dir(client.dirs.root));
    // A session id equal to the process id means that the game leads a session of its own, apart
    // from the launcher's.
    EXPECT_EQ(::getsid(static_cast<pid_t>(child->pid())), static_cast<pid_t>(child->pid()));

    // The game sees exactly the built list: JVM options before the main class, the rest after it.
    const auto main_at = std::find(args.begin(), args.end(), std::string(test::standin_main_class));
    ASSERT_NE(main_at, args.end());
    EXPECT_EQ(test::read_nul_list(client.dirs.client / "standin-args.bin"),
              std::vector<std::string>(main_at + 1, args.end()));
    const auto jvm = test::read_nul_list(client.dirs.client / "standin-jvm-args.bin");
    for (auto it = args.begin(); it != main_at; ++it) {
        // Skips -cp and the value behind it, which the JVM does not report among its options. The
        // check against begin keeps the look at the previous element inside the list.
        if (*it == "-cp" || (it != args.begin() && *(it - 1) == "-cp"))
            continue;  // not a JVM option
        EXPECT_NE(std::find(jvm.begin(), jvm.end(), *it), jvm.end()) << *it;
    }

    test::write_file(client.dirs.client / "release", "");
    EXPECT_EQ(wait_exit(*child), 0);
    // The end of the process does not remove the file. Replacing the ChildProcess object releases
    // it, and the file goes with it.
    EXPECT_TRUE(fs::exists(argfile));
    *child = platform::ChildProcess();
    EXPECT_FALSE(fs::exists(argfile));
}

TEST(Spawn, Java8KeepsTheCommandLine) {
    test::TempDir tmp;
    const fs::path home = tmp / "jre8";
    // A shell script plays Java and writes its arguments separated by zero bytes, so the space
    // inside "a b" and the empty last argument can be told from separators.
    write_script(home / "bin" / "java",
                 "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$PWD/java-args.bin\"\n");
    // Version 1.8 means Java 8, which cannot read argument files, so the arguments must arrive
    // directly.
    test::write_file(home / "release", "JAVA_VERSION=\"1.8.0_392\"\nOS_NAME=\"Linux\"\n");
    fs::create_directories(tmp / "client");
    const std::vector<std::string> args = {"-Xmx1M", "-Dquorvane.token=t", "Main", "a b", ""};
    auto child =
        launch::spawn_game({home / "bin" / "java", args, tmp / "client", {}, true}, tmp / "data");
    ASSERT_TRUE(child) << child.error().text();
    EXPECT_EQ(wait_exit(*child), 0);
    EXPECT_EQ(test::read_nul_list(tmp / "client" / "java-args.bin"), args);
}

TEST(Spawn, JavaVersionFromReleaseFileOrTheRuntimeItself) {
    struct Row {
        std::optional<std::string> release;
        std::string says;  // what `java -version` prints
        std::optional<unsigned> want;
    };
    // In the old scheme the second number counts, so 1.8.0_392 gives 8; otherwise the first does,
    // so 17.0.15 gives 17. A release file without JAVA_VERSION makes the runtime itself be asked,
    // and without an answer there the result is empty.
    const Row rows[] = {
        {"JAVA_VERSION=\"1.8.0_392\"", "", 8},
        {"IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.15\"", "", 17},
        {"JAVA_VERSION=\"21\"", "", 21},
        {std::nullopt, "openjdk version \"11.0.2\" 2019-01-15", 11},
        {std::nullopt, "java version \"1.8.0_301\"", 8},
        {"OS_NAME=\"Linux\"", "openjdk version \"25\" 2025-09-16", 25},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& r : rows) {
        test::TempDir tmp;
        // The text goes to standard error, where java -version prints it.
        write_script(tmp / "bin" / "java", "#!/bin/sh\necho '" + r.says + "' >&2\n");
        if (r.release) test::write_file(tmp / "release", *r.release + "\n");
        EXPECT_EQ(launch::java_feature_version(tmp / "bin" / "java"), r.want) << r.says;
    }
    // Checks a real runtime where one is installed. An unknown version counts as 0 here and fails
    // the comparison.
    if (auto home = test::system_java_home()) {
        EXPECT_GE(launch::java_feature_version(*home / "bin" / "java").value_or(0), 9u);
    }
}

TEST(Spawn, StartScriptRunsThroughTheShellWithThePlayerInItsEnvironment) {
    test::TempDir tmp;
    const fs::path data = tmp / "data";
    gravit::ClientProfile profile;
    profile.title = "Scripted";
    const auto dirs = launch::launch_dirs(data, profile);
    // Not executable and no Java anywhere: the shell runs it, and Java is never looked for.
    test::write_file(dirs.client / "launch.sh",
                     "printf '%s\\n' \"$PWD\" \"$QUORVANE_TOKEN\" \"$QUORVANE_USERNAME\" "
                     "\"$GRAVIT_ACCESS_TOKEN\" \"$GRAVIT_USERNAME\" \"$#\" > script-saw.txt\n");
    const auto session = test::standin_session();
    // Quick join is on with a server given, yet the script must see no arguments: the last line it
    // writes is "$#", expected to be 0. The language "uk" ends up as uk_ua in options.txt.
    auto child = launch::launch_game(session, profile, dirs, {2048, "", "", true, "h", 1, "uk"});
    ASSERT_TRUE(child) << child.error().text();
    EXPECT_EQ(wait_exit(*child), 0);
    EXPECT_EQ(test::read_file(dirs.client / "script-saw.txt"),
              dirs.client.string() + "\nsession-token-5f2a\nSteve\nsession-token-5f2a\nSteve\n0\n");
    // The language was written before the start.
    EXPECT_EQ(test::read_file(dirs.client / "options.txt"), "lang:uk_ua\n");
}

TEST(Spawn, FailuresCarryTheSystemText) {
    test::TempDir tmp;
    fs::create_directories(tmp / "client");
    auto missing =
        launch::spawn_game({tmp / "no-java", {}, tmp / "client", {}, false}, tmp / "data");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Launch: No such file or directory (os error 2)");
    // Here the program exists and the working folder does not. The text is the same as for a
    // missing program, so it does not tell which path was at fault.
    auto no_folder = launch::spawn_game({"/bin/true", {}, tmp / "gone", {}, false}, tmp / "data");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(), "Launch: No such file or directory (os error 2)");
}

// The game's process is noted before it runs anything, and a launcher that goes before it has
// noted it leaves no game behind.
TEST(Spawn, NothingRunsBeforeTheGameIsNoted) {
    test::TempDir tmp;
    fs::create_directories(tmp / "client");
    // Leaves a file named "ran" as proof that the program was executed; both halves of the test
    // start this same command.
    const launch::LaunchCommand marks{
        "/bin/sh", {"-c", "echo ran > \"$PWD/ran\""}, tmp / "client", {}, false};

    std::optional<std::uint32_t> noted;
    // Starts as true so that the check below also fails if the callback is never called.
    bool ran_before = true;
    auto child = launch::spawn_game(marks, tmp / "data", [&](std::uint32_t pid) {
        noted = pid;
        ran_before = fs::exists(tmp / "client" / "ran");
    });
    ASSERT_TRUE(child) << child.error().text();
    EXPECT_EQ(noted, child->pid());
    EXPECT_FALSE(ran_before);
    EXPECT_EQ(wait_exit(*child), 0);
    EXPECT_TRUE(fs::exists(tmp / "client" / "ran"));
    // The second half expects this mark to be absent, so the one from the first run has to go.
    fs::remove(tmp / "client" / "ran");

    // A launcher that ends while it notes the game: its child ends without running the program.
    int ids[2];
    // Carries the game's process id out of the forked launcher, whose memory this process does not
    // share.
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t launcher = ::fork();
    // The launcher ends inside the callback, before spawn_game can return. Exit status 0 thus
    // proves that the callback ran, while 1 means it was passed by. _exit keeps the copied test
    // process from running its own cleanup.
    if (launcher == 0) {
        ::close(ids[0]);
        (void)launch::spawn_game(marks, tmp / "data", [&](std::uint32_t pid) {
            (void)!::write(ids[1], &pid, sizeof pid);
            ::_exit(0);
        });
        ::_exit(1);
    }
    ::close(ids[1]);
    std::uint32_t held = 0;
    // Blocks until the id arrives. If all write ends close without one, the read returns 0 and the
    // test fails here.
    ASSERT_EQ(::read(ids[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
    ::close(ids[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The game was started by the launcher and is no child of this process, so waitpid cannot wait
    // for it and its id is polled instead.
    while (platform::process_alive(held) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(platform::process_alive(held));
    EXPECT_FALSE(fs::exists(tmp / "client" / "ran"));
}

TEST(Argfile, StaleFilesOfEndedLaunchersGo) {
    test::TempDir tmp;
    // This file belongs to the running test process, so the cleanup has to leave it in place.
    const auto own = launch::write_argfile(tmp.path(), {"-Xmx1M"});
    ASSERT_TRUE(own);
    // Process ids beyond the kernel's limit never run.
    test::write_file(tmp / "quorvane-game-args-2147483647-0-0000abcd.txt", "x");
    // Does not follow the naming of argument files, and must survive although no process is tied
    // to it.
    test::write_file(tmp / "other-file.txt", "x");
    launch::remove_stale_argfiles(tmp.path());
    EXPECT_TRUE(fs::exists(*own));
    EXPECT_FALSE(fs::exists(tmp / "quorvane-game-args-2147483647-0-0000abcd.txt"));
    EXPECT_TRUE(fs::exists(tmp / "other-file.txt"));
    // Each argument is stored in quotes on a line of its own.
    EXPECT_EQ(test::read_file(*own), "\"-Xmx1M\"\n");
}

}  // namespace
