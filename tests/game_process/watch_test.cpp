// The watch over the stand-in game on a real JVM: what the page and the presence hear, in order,
// for a crash, a clean or late exit, a signal and the join-failure hints, and what the watch
// leaves behind (no game.pid, no recorded game, no argument file).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "game_process/game_pid.hpp"
#include "game_process/watch.hpp"
#include "launch/launch_game.hpp"
#include "platform/temp_dir.hpp"
#include "support/launchserver_peer.hpp"
#include "support/standin_game.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using namespace std::chrono_literals;
using game_process::GameConnectError;
using game_process::GameCrashed;

// Every wait is for an event or a file, never for a time; this only bounds a stuck run.
constexpr auto patience = std::chrono::seconds(180);

// The watch calls the sink from the runtime's threads while the test thread waits. The event list
// is guarded by the mutex. The public fields have no lock of their own: each is set before its
// event is added, so the test may read them once it has seen that event.
class RecordingSink final : public game_process::GameWatchSink {
public:
    RecordingSink(fs::path data_dir, std::shared_ptr<game_process::GamePidLock> lock)
        : data_dir_(std::move(data_dir)), lock_(std::move(lock)) {}

    void game_running(std::uint32_t pid) override {
        // What others see once the game is announced.
        std::string recorded;
        // The three dereferences go from the attempt to the guard, from the guard to the optional
        // id, and from there to the id. If the lock is taken or no id is recorded, the text stays
        // empty and the comparison with the real id fails.
        if (auto held = lock_->try_lock(); held && **held) recorded = std::to_string(***held);
        std::error_code ec;
        if (fs::exists(data_dir_ / "game.pid", ec))
            pid_file_ = test::read_file(data_dir_ / "game.pid");
        // Both snapshots are stored before the event goes out, because add() is what wakes the
        // test.
        pid_state_ = recorded;
        add("game-running:" + std::to_string(pid));
    }
    void game_connect_error(const GameConnectError& e) override {
        connect_error_ = e;
        add("game-connect-error:" + e.hint);
    }
    void game_crashed(const GameCrashed& c) override {
        crash_ = c;
        // A crash without an exit code would show as -1, which matches none of the expected
        // events.
        add("game-crashed:" + std::to_string(c.exit_code.value_or(-1)));
    }
    void game_stopped() override { add("game-stopped"); }
    void presence_in_game(std::uint32_t, const std::string& details) override {
        add("presence-in-game:" + details);
    }
    void presence_in_launcher() override { add("presence-in-launcher"); }

    // Looks through the whole list on each wake-up, so an event that came before the call counts
    // too. A prefix is enough: "game-running" matches "game-running:1234". Returns false when the
    // time runs out.
    bool wait_for(std::string_view prefix) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, patience, [&] {
            for (const auto& e : events_) {
                if (e.starts_with(prefix)) return true;
            }
            return false;
        });
    }
    // Returns a copy, so the caller can compare it without holding the mutex.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::string pid_file_, pid_state_;
    std::optional<GameCrashed> crash_;
    std::optional<GameConnectError> connect_error_;

private:
    void add(std::string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }
    fs::path data_dir_;
    std::shared_ptr<game_process::GamePidLock> lock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// The cases fill this by position, so moving or inserting a field shifts the values of all the
// rows. Fields left out at the end of a row stay empty and switch off the step or check that uses
// them.
struct WatchCase {
    const char* name;
    std::vector<std::string> script;
    std::optional<std::string> previous_log;  // the log an earlier game left
    int signal = 0;                           // sent once the game is announced
    bool late_end = false;                    // the watch's clock has run 95 s at the end
    std::vector<std::string> middle;          // events between the start and the end
    // Empty when no crash is expected; the test then skips the crash details, and the exact event
    // list shows that none was reported.
    std::optional<std::int32_t> crash_code;
    std::string tail_expectation;  // the crash or connect-error tail ends with this
    std::string wait_in_log;       // the signal waits until the log holds this
    std::string release_on;        // once this event is out, the test writes the file "seen"
    // Once the log holds this and the watch has begun a tick since, the test writes the file
    // "scanned": the game ends only after the watch has read those lines.
    std::string scanned_after = {};
};

// Polls every 20 ms for conditions that send no notification, such as a file's content. The steady
// clock keeps the limit right if the system time is changed.
template <typename Pred>
bool wait_until(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The log may not exist until the game writes its first line, so a missing file counts as not yet
// rather than as a failure.
bool wait_log_holds(const fs::path& client_dir, std::string_view text) {
    return wait_until([&] {
        std::error_code ec;
        return fs::exists(client_dir / "logs" / "latest.log", ec) &&
               test::read_file(client_dir / "logs" / "latest.log").find(text) != std::string::npos;
    });
}

std::vector<std::string> numbered_lines(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("log line " + std::to_string(i));
    return out;
}

std::string joined_lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (i > from ? "\n" : "") + ("line " + std::to_string(i));
    return out;
}

std::vector<WatchCase> cases() {
    auto crash_script = numbered_lines(1, 45);
    crash_script.push_back("exit 1");
    // An empty list of middle events means the game goes straight from its start events to its end
    // events. In the signal cases the script waits for a file that no step writes, so only the
    // signal ends the game: 128 + 9 = 137 for SIGKILL and 128 + 15 = 143 for SIGTERM.
    return {
        {"a quick crash with the last 40 log lines",
         crash_script,
         {},
         0,
         false,
         {"game-crashed:1"},
         1,
         joined_lines(6, 45)},
        {"a clean exit", {"log started", "exit 0"}, {}, 0, false, {}},
        {"an error exit after the crash window", {"log started", "exit 3"}, {}, 0, true, {}},
        {"killed with SIGKILL",
         {"log before the kill", "wait-for never"},
         {},
         SIGKILL,
         false,
         {"game-crashed:137"},
         137,
         "before the kill",
         "before the kill"},
        {"ended with SIGTERM",
         {"log before the end", "wait-for never"},
         {},
         SIGTERM,
         false,
         {"game-crashed:143"},
         143,
         "before the end",
         "before the end"},
        {"a throttled join is reported once",
         {"log [Render thread/WARN]: Connection Throttled! Please wait before reconnecting.",
          "wait-for seen", "log connection throttled again", "log Failed to log in: 405",
          "wait-for scanned", "exit 0"},
         {},
         0,
         false,
         {"game-connect-error:connection throttled"},
         {},
         "Connection Throttled! Please wait before reconnecting.",
         "",
         "game-connect-error",
         "Failed to log in: 405"},
        {"405 with a failed log-in",
         {"log Failed to log in: HTTP 405", "wait-for seen", "exit 0"},
         {},
         0,
         false,
         {"game-connect-error:http 405 method not allowed"},
         {},
         "Failed to log in: HTTP 405",
         "",
         "game-connect-error"},
        {"the previous game's lines are never scanned (appended log)",
         {"keep-log", "log all fine", "wait-for scanned", "exit 0"},
         "Connection throttled\n",
         0,
         false,
         {},
         {},
         "",
         "",
         "",
         "all fine"},
        {"the previous game's lines are never scanned (new log)",
         {"log all fine", "wait-for scanned", "exit 0"},
         "Session not found\n",
         0,
         false,
         {},
         {},
         "",
         "",
         "",
         "all fine"},
        {"invalid UTF-8 does not stall the scan",
         {"log-hex c328ff0a", "log Session not found", "wait-for seen", "exit 0"},
         {},
         0,
         false,
         {"game-connect-error:session not found"},
         {},
         "\xEF\xBF\xBD(\xEF\xBF\xBD\nSession not found",
         "",
         "game-connect-error"},
    };
}

// Each case starts a real game, hands it to the watch, steers it through files in the client
// folder and then compares all the events. The order of the steps matters, since game and watch
// run side by side with the test.
TEST(Watch, OutcomesOfTheStandInGame) {
    if (!test::standin_game_jar()) GTEST_SKIP() << "no JDK";
    // The shared runtime folder holds the argument files of games other tests start meanwhile;
    // each case's own data folder keeps only this launch's.
    ::unsetenv("XDG_RUNTIME_DIR");
    runtime::Runtime rt(2);
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        auto client = test::make_standin_client(tmp / "data");
        // Must exist before the cursor below is taken, so that its lines count as the previous
        // game's.
        if (c.previous_log)
            test::write_file(client.dirs.client / "logs" / "latest.log", *c.previous_log);
        test::write_standin_script(client.dirs.client, c.script);
        auto lock = std::make_shared<game_process::GamePidLock>(rt.executor(), std::nullopt);
        auto sink = std::make_shared<RecordingSink>(client.dirs.root, lock);

        // Taken before the launch: text already in the log lies behind the cursor, while even the
        // new game's first line lies after it. Taken later, it could skip a line the case is
        // about.
        auto log = game_process::log_cursor_now(client.dirs.client);
        const auto session = test::standin_session();
        auto child = launch::launch_game(session, client.profile, client.dirs,
                                         {512, "https://site.example", "b", false, "", 0, "ru"});
        ASSERT_TRUE(child) << child.error().text();
        // Copied now because the child is moved into the watched game further down, and the id is
        // still needed for the signal and the checks.
        const auto pid = child->pid();

        game_process::WatchOptions options;
        // A short tick keeps the cases quick.
        options.tick = 200ms;
        // Counts the watch's ticks (it retitles every other one, before it reads the log).
        auto retitles = std::make_shared<std::atomic<int>>(0);
        // Stands in for the retitling, so no display is needed. The counter is shared with the
        // closure, so it stays valid for as long as the watch holds its options.
        options.rename_windows = [retitles](std::uint32_t, std::string_view) {
            retitles->fetch_add(1);
            return std::size_t{0};
        };
        auto calls = std::make_shared<std::atomic<int>>(0);
        const bool late = c.late_end;
        // In a late case the first reading is the real time and each later one is 95 s ahead, so a
        // game that ran for a moment seems to have run for more than the 90 s that bound a crash
        // below. Other cases get the real time and leave the counter alone.
        options.now = [calls, late] {
            const auto real = std::chrono::steady_clock::now();
            return (late && calls->fetch_add(1) > 0) ? real + 95s : real;
        };
        // Recorded as the deploy records it, before the watch takes the game over.
        ASSERT_TRUE(game_process::write_game_pid(client.dirs.root, pid));
        game_process::WatchedGame game{std::move(*child), client.dirs.root, client.dirs.client,
                                       "Steve", log};
        rt.spawn(game_process::watch_game_process(std::move(game), sink, lock, options));

        // Nothing is released or killed before this event, so the start events come first in every
        // case.
        ASSERT_TRUE(sink->wait_for("game-running"));
        // The script stops at "wait-for seen", which keeps the game alive until the watch has
        // reported. Without this, the game could end before its log line was noticed.
        if (!c.release_on.empty()) {
            ASSERT_TRUE(sink->wait_for(c.release_on));
            test::write_file(client.dirs.client / "seen", "");
        }
        if (!c.scanned_after.empty()) {
            ASSERT_TRUE(wait_log_holds(client.dirs.client, c.scanned_after));
            // The count is read only after the log holds the text. A higher count then means that
            // a tick began later, and its log read will include that text. Read earlier, the rise
            // could come from a tick that had missed the line.
            const int seen = retitles->load();
            ASSERT_TRUE(wait_until([&] { return retitles->load() > seen; }));
            test::write_file(client.dirs.client / "scanned", "");
        }
        if (c.signal) {
            // Waiting for the line proves that the game has got as far as its script and that the
            // log tail has something to show when the signal strikes.
            ASSERT_TRUE(wait_log_holds(client.dirs.client, c.wait_in_log));
            ::kill(static_cast<pid_t>(pid), c.signal);
        }
        // The last event of a run; after it the fields of the sink and the files on disk can be
        // checked.
        ASSERT_TRUE(sink->wait_for("game-stopped"));

        std::vector<std::string> want = {"game-running:" + std::to_string(pid),
                                         "presence-in-game:Steve"};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.insert(want.end(), {"presence-in-launcher", "game-stopped"});
        // Compares the full list, so a repeated hint, a missing event or a wrong order fails as
        // well.
        EXPECT_EQ(sink->events(), want);
        EXPECT_EQ(sink->pid_file_, std::to_string(pid));
        EXPECT_EQ(sink->pid_state_, std::to_string(pid));

        if (c.crash_code) {
            ASSERT_TRUE(sink->crash_);
            EXPECT_EQ(sink->crash_->exit_code, c.crash_code);
            // A crash is reported only for a short run, so the reported time must lie under 90 s.
            EXPECT_LT(sink->crash_->ran_seconds, 90u);
            EXPECT_TRUE(sink->crash_->log_tail.ends_with(c.tail_expectation))
                << sink->crash_->log_tail;
        }
        // Whether a connect error was due is settled by the event list above; this only checks the
        // text that came with it.
        if (sink->connect_error_ && !c.tail_expectation.empty()) {
            EXPECT_TRUE(sink->connect_error_->log_tail.ends_with(c.tail_expectation))
                << sink->connect_error_->log_tail;
        }
        // Nothing of the game is left.
        EXPECT_FALSE(fs::exists(client.dirs.root / "game.pid"));
        // The lock must be free as well as empty: a watch still holding it after its last event
        // would fail here.
        auto held = lock->try_lock();
        ASSERT_TRUE(held);
        EXPECT_EQ(**held, std::nullopt);
        // With an error code given, a folder that cannot be opened yields an empty range instead
        // of an exception, and there is then no argument file to find.
        std::error_code ec;
        for (const auto& e :
             fs::directory_iterator(platform::private_temp_dir(client.dirs.root), ec)) {
            EXPECT_FALSE(e.path().filename().string().starts_with("quorvane-game-args-"));
        }
    }
}

TEST(Watch, KeepsAnotherGameRecordedAtTheEnd) {
    // When the state names another game by the end (a newer one), the watch leaves it alone.
    if (!test::standin_game_jar()) GTEST_SKIP() << "no JDK";
    runtime::Runtime rt(2);
    test::TempDir tmp;
    auto client = test::make_standin_client(tmp / "data");
    // The game stays up until the file "go" appears, which leaves time to change the record while
    // the watch is running.
    test::write_standin_script(client.dirs.client, {"wait-for go", "exit 0"});
    auto lock = std::make_shared<game_process::GamePidLock>(rt.executor(), std::nullopt);
    auto sink = std::make_shared<RecordingSink>(client.dirs.root, lock);
    auto child = launch::launch_game(test::standin_session(), client.profile, client.dirs,
                                     {512, "", "", false, "", 0, "ru"});
    ASSERT_TRUE(child) << child.error().text();
    game_process::WatchedGame game{std::move(*child), client.dirs.root, client.dirs.client, "",
                                   game_process::log_cursor_now(client.dirs.client)};
    game_process::WatchOptions options;
    options.tick = 100ms;
    rt.spawn(game_process::watch_game_process(std::move(game), sink, lock, options));
    // By now the watch has announced its game. Changing the record earlier could let the watch's
    // own start overwrite the new id.
    ASSERT_TRUE(sink->wait_for("game-running"));
    {
        // The guard lives only in this block. Kept longer, it would hold the lock while the watch
        // needs it to finish.
        auto held = test::run(rt, lock->lock());
        *held = 4242u;
    }
    test::write_file(client.dirs.client / "go", "");
    ASSERT_TRUE(sink->wait_for("game-stopped"));
    // The player name was given as empty, so the presence shows the project's name instead. Index
    // 1 is the event right after "game-running".
    EXPECT_EQ(sink->events()[1], "presence-in-game:Project Quorvane");
    auto held = lock->try_lock();
    ASSERT_TRUE(held);
    // The ended game's id differs from 4242, so the record must come through unchanged.
    EXPECT_EQ(**held, 4242u);
}

}  // namespace
