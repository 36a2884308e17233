// Whether a game runs, from `game.pid` and the recorded id, and the retitling of the game's
// windows on the test display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "game_process/game_commands.hpp"
#include "platform/game_window.hpp"
#include "platform/spawn.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

// Covers the ways a record can answer: nothing at all, a live process that is no game, a live
// recorded id, and a recorded id whose process has ended. The lock starts with no id, so each
// answer depends on what the test puts in place.
TEST(GameState, IsGameRunning) {
    runtime::Runtime rt(1);
    test::TempDir tmp;
    auto lock = std::make_shared<game_process::GamePidLock>(rt.executor(), std::nullopt);
    const auto running = [&] {
        return test::run(rt, game_process::gravit_is_game_running(tmp.path(), lock));
    };
    // The outer dereference reaches the guard and the inner one the optional id. The lambda
    // returns by value, so the id is copied out before the temporary guard goes away.
    const auto recorded = [&] { return **lock->try_lock(); };

    EXPECT_FALSE(running());

    // A live process that is not a game (not a Java runtime): the file goes, nothing runs.
    auto other = platform::spawn_detached({"/bin/sleep", {"30"}, tmp.path(), {}});
    ASSERT_TRUE(other);
    test::write_file(tmp / "game.pid", std::to_string(other->pid()));
    EXPECT_FALSE(running());
    EXPECT_FALSE(fs::exists(tmp / "game.pid"));
    EXPECT_EQ(recorded(), std::nullopt);

    // A live recorded id answers true and stays; once it has ended it is forgotten.
    *(*lock->try_lock()) = other->pid();
    EXPECT_TRUE(running());
    EXPECT_EQ(recorded(), other->pid());
    ::kill(static_cast<pid_t>(other->pid()), SIGKILL);
    // A killed child stays a zombie, and so still has its process id, until its parent collects
    // it. Polling here for up to 500 x 10 ms, about 5 s, makes sure it is really gone before the
    // next question.
    for (int i = 0; i < 500; ++i) {
        auto state = other->try_wait();
        if (state && *state) break;
        ::usleep(10000);
    }
    // The loop has already taken the exit status, so this also checks that a later call still
    // gives it. Death by a signal reads as 128 plus its number, here 128 + 9 = 137.
    EXPECT_EQ(other->try_wait().value(), 128 + SIGKILL);
    EXPECT_FALSE(running());
    EXPECT_EQ(recorded(), std::nullopt);
}

// A window of "process" `pid` on the test display, mapped, with a title.
class TestWindow {
public:
    // The window belongs to this test's own connection, but its _NET_WM_PID carries whatever `pid`
    // the caller gives, so one process can pose as several.
    TestWindow(xcb_connection_t* c, std::uint32_t pid, std::string_view title, bool map) : c_(c) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        // The title is written with format 8 and type UTF8_STRING. title() asks for the same type,
        // since a read with another type would return no bytes.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
        if (map) xcb_map_window(c, id_);
        sync();
    }
    // The flush is needed because xcb only queues the request, and no reply is awaited here that
    // would push it out.
    ~TestWindow() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }
    // Reads the title back from the server rather than from anything kept here, so a change made
    // through another connection is seen. The length 256 counts 32-bit units, which allows 1024
    // bytes.
    std::string title() {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, id_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
            nullptr);
        // The value points into the reply, so it is copied before the reply is freed.
        std::string out(static_cast<const char*>(xcb_get_property_value(r)),
                        static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return out;
    }
    // The server handles one connection's requests in order, so a reply to this cheap query means
    // that everything sent before it has been carried out.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_atom_t atom(const char* name) {
        auto* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    // Borrowed, not owned: the connection must outlive the window, whose destructor still sends on
    // it.
    xcb_connection_t* c_;
    xcb_window_t id_;
};

TEST(GameWindow, RetitlesTheGamesVisibleWindows) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    // An id no real process has here, so no other window matches.
    const std::uint32_t pid = 2147483000u + static_cast<std::uint32_t>(::getpid() % 600);
    {
        TestWindow game(c, pid, "Minecraft* 1.20.1", true);
        TestWindow forge(c, pid, "FORGE loading", true);
        TestWindow already(c, pid, "Project Quorvane", true);
        TestWindow longer(c, pid, "Project Quorvane — dev", true);
        TestWindow other(c, pid, "Settings", true);
        TestWindow hidden(c, pid, "Minecraft", false);
        TestWindow stranger(c, pid + 1, "Minecraft", true);

        // The three are `game`, `forge` and `longer`. Of the rest, `already` has the wanted title,
        // `other` has an unrelated one, `hidden` is not mapped and `stranger` carries another
        // process id.
        EXPECT_EQ(platform::rename_game_window(pid, "Project Quorvane"), 3u);
        game.sync();
        EXPECT_EQ(game.title(), "Project Quorvane");
        EXPECT_EQ(forge.title(), "Project Quorvane");
        EXPECT_EQ(longer.title(), "Project Quorvane");
        EXPECT_EQ(already.title(), "Project Quorvane");
        EXPECT_EQ(other.title(), "Settings");
        EXPECT_EQ(hidden.title(), "Minecraft");
        EXPECT_EQ(stranger.title(), "Minecraft");
        // Nothing left to do on the next tick.
        EXPECT_EQ(platform::rename_game_window(pid, "Project Quorvane"), 0u);
    }
    // The windows lived in the inner block, so their destructors have run by now and none uses a
    // closed connection.
    xcb_disconnect(c);
}

TEST(GameWindow, NothingWithoutADisplay) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may no longer be valid once the variable is removed.
    const std::string keep = saved ? saved : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(platform::rename_game_window(static_cast<std::uint32_t>(::getpid()), "x"), 0u);
    if (saved) ::setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
