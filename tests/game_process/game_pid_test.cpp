// Writing `game.pid`: the whole id replaces the record, nothing of the write is left beside it,
// a record that cannot be written says why, and a temporary record of a writer that has gone is
// never read as the record and is cleared by the next write.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <set>
#include <thread>

#include "game_process/game_pid.hpp"
#include "launch/launch_game.hpp"
#include "platform/spawn.hpp"
#include "support/standin_game.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using namespace std::chrono_literals;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// The id of a process that has ended and been waited for.
std::uint32_t gone_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint32_t>(child);
}

void wait_ended(platform::ChildProcess& child) {
    for (int i = 0; i < 9000; ++i) {
        auto ended = child.try_wait();
        if (!ended || *ended) return;
        std::this_thread::sleep_for(20ms);
    }
}

TEST(GamePidRecord, ReplacesTheRecordWhole) {
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::uint32_t pid;
    } cases[] = {
        {"no record yet", std::nullopt, 12345},
        {"a longer record", "4294967295", 7},
        {"an empty record", "", 42},
        {"a record with a line feed", "31337\n", 31337},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.before) test::write_file(dir / "game.pid", *c.before);
        ASSERT_TRUE(game_process::write_game_pid(dir.path(), c.pid));
        EXPECT_EQ(test::read_file(dir / "game.pid"), std::to_string(c.pid));
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"game.pid"});
    }
}

TEST(GamePidRecord, SaysWhyItCannotBeWritten) {
    test::TempDir dir;
    // A folder where the record goes, and no data directory at all.
    test::write_file(dir / "taken" / "game.pid" / "kept", "");
    const struct {
        fs::path data_dir;
        std::errc error;
    } cases[] = {
        {dir / "taken", std::errc::is_a_directory},
        {dir / "missing", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_dir.string());
        const auto written = game_process::write_game_pid(c.data_dir, 42);
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error() == c.error) << written.error().message();
    }
    EXPECT_EQ(names_in(dir / "taken"), std::set<std::string>{"game.pid"});
    EXPECT_EQ(names_in(dir / "taken" / "game.pid"), std::set<std::string>{"kept"});
}

// A launcher killed between making its temporary record and renaming it leaves that file; a later
// launcher may get the same process id (after a restart of the machine, say).
TEST(GamePidRecord, WhatAnEarlierWriterWithTheSameIdLeftNeverStandsInTheWay) {
    const std::string own = "game.pid.tmp-" + std::to_string(::getpid()) + "-";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> leave;
    } left[] = {
        {"files", [](const fs::path& at) { test::write_file(at, "99"); }},
        {"folders", [](const fs::path& at) { test::write_file(at / "inside", ""); }},
        {"links", [](const fs::path& at) { fs::create_symlink("game.pid", at); }},
    };
    for (const auto& c : left) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::set<std::string> before{"game.pid"};
        for (const char* n : {"0", "1", "2", "XXXXXX"}) {
            c.leave(dir / (own + n));
            before.insert(own + n);
        }
        test::write_file(dir / "game.pid", "99");
        for (std::uint32_t pid : {4242u, 4243u}) {
            ASSERT_TRUE(game_process::write_game_pid(dir.path(), pid));
            EXPECT_EQ(test::read_file(dir / "game.pid"), std::to_string(pid));
        }
        // Their writer still runs as far as the record can tell, so they stay.
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

TEST(GamePidRecord, ATemporaryRecordIsNeverTheRecord) {
    if (!test::standin_game_jar()) GTEST_SKIP() << "no JDK";
    test::TempDir tmp;
    auto client = test::make_standin_client(tmp / "data");
    const fs::path data = client.dirs.root;
    test::write_standin_script(client.dirs.client, {"wait-for go", "exit 0"});
    auto game = launch::launch_game(test::standin_session(), client.profile, client.dirs,
                                    {512, "", "", false, "", 0, "ru"});
    ASSERT_TRUE(game) << game.error().text();
    // A writer that is still there may yet rename its file; one that has gone never will.
    auto writer = platform::spawn_detached({"/bin/sleep", {"300"}, tmp.path(), {}});
    ASSERT_TRUE(writer);
    const std::string game_id = std::to_string(game->pid());
    const std::string left_over = "game.pid.tmp-" + std::to_string(gone_pid()) + "-0";
    const std::string in_flight = "game.pid.tmp-" + std::to_string(writer->pid()) + "-3";
    for (const auto& name : {left_over, in_flight, std::string("game.pid.old")}) {
        test::write_file(data / name, game_id);
    }

    // The running game named only by temporary files is not on record.
    EXPECT_EQ(game_process::read_game_pid(data), std::nullopt);
    ASSERT_TRUE(game_process::write_game_pid(data, game->pid()));
    EXPECT_EQ(game_process::read_game_pid(data), game->pid());
    const auto names = names_in(data);
    EXPECT_FALSE(names.contains(left_over));
    EXPECT_TRUE(names.contains(in_flight));
    EXPECT_TRUE(names.contains("game.pid.old"));

    test::write_file(client.dirs.client / "go", "");
    ::kill(static_cast<pid_t>(writer->pid()), SIGKILL);
    wait_ended(*game);
    wait_ended(*writer);
}

}  // namespace
