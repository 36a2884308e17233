// The set-up step and the focus hook as the window runs them, against the Discord stand-in and
// the stand-in LaunchServer: the shortcut repaired before the window, the "in_launcher" push, the
// presence loop's first refresh, the refresh on focus, and a due session renewed by the session
// loop and announced to the page.
#include <gtest/gtest.h>

#include <unistd.h>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "common/unix_time.hpp"
#include "config/data_dir.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/session/session_commands.hpp"
#include "lib/app_setup.hpp"
#include "platform/credential_store.hpp"
#include "platform/shortcuts.hpp"
#include "support/discord_peer.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// The page's side of the events: what reached it, in order.
class PageEvents final : public lib::AppHandle {
public:
    void emit(lib::Event event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(lib::event_name(event)), std::move(payload_json));
        arrived_.notify_all();
    }
    void post_to_main(std::function<void()> fn) override { fn(); }
    void open_devtools() override {}
    void exit(int) override {}

    // The payload of the first event `name`, waiting up to `limit`.
    std::optional<std::string> wait_for(std::string_view name, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        arrived_.wait_for(lock, limit, [&] {
            for (const auto& [n, payload] : events_) {
                if (n == name) found = payload;
            }
            return found.has_value();
        });
        return found;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// The window is built last: when it is, the shortcut must already point at the installed
// launcher.
class Windows final : public lib::WindowFactory {
public:
    explicit Windows(fs::path shortcut) : shortcut_(std::move(shortcut)) {}
    Result<void, std::string> create_main_window() override {
        shortcut_at_window = read_file(shortcut_);
        return Ok{};
    }
    std::optional<std::string> shortcut_at_window;

private:
    fs::path shortcut_;
};

runtime::Task<void> make_session_due(std::shared_ptr<lib::GravitLock> lock) {
    auto client = co_await lock->lock();
    client->session->oauth->valid_until = unix_now() + 60;
}

class AppSetup : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) saved_home = home;
        ::setenv("LOCALAPPDATA", (root / "appdata").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("TMPDIR", (root / "run").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR",
                                 "QUORVANE_DISCORD_CLIENT_ID"}) {
            ::unsetenv(name);
        }
        fs::create_directories(root / "run");
        discord = std::make_unique<DiscordStandIn>(root / "run" / "discord-ipc-0");
        data_dir = config::launcher_data_dir();
        // No bearer token: the session is renewed over the LaunchServer link.
        write_file(data_dir / "config.json", R"({"ram_gb": 4, "gravit_bearer_token": ""})");
    }
    void TearDown() override {
        for (const char* name : {"LOCALAPPDATA", "XDG_RUNTIME_DIR", "TMPDIR"}) ::unsetenv(name);
        if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
    }

    // The signed-in state the start-up builds, on an in-memory credential store.
    std::shared_ptr<lib::AppState> signed_in_state() {
        auto state = std::make_shared<lib::AppState>();
        state->credentials = credentials;
        auto config = config::default_config();
        config.gravit_ws_url = peer.url();
        auto client = gravit::build_gravit_client(config, rt.executor(), *credentials,
                                                  {3s, {0ms, 20ms, 40ms}, 1s});
        client.ws_urls = {peer.url()};
        state->gravit = std::make_shared<lib::GravitLock>(rt.executor(), std::move(client));
        state->game_pid = std::make_shared<lib::GamePidLock>(rt.executor(), std::nullopt);
        auto session = run(rt, gravit::gravit_login(state->gravit, "demo", "demo", "std"));
        EXPECT_TRUE(session) << (session ? "" : session.error());
        return state;
    }

    // The next SET_ACTIVITY frame's arguments.
    json next_activity(std::chrono::milliseconds limit) {
        for (;;) {
            auto frame = discord->next("frame", limit);
            if (frame["payload"].value("cmd", "") == "SET_ACTIVITY")
                return frame["payload"]["args"];
        }
    }

    TempDir root;
    std::optional<std::string> saved_home;
    fs::path data_dir;
    std::unique_ptr<DiscordStandIn> discord;
    LaunchServerPeer peer;
    std::shared_ptr<platform::MemoryCredentialStore> credentials =
        std::make_shared<platform::MemoryCredentialStore>();
    PageEvents page;
    runtime::Runtime rt{2};
};

TEST_F(AppSetup, RepairsShortcutsThenStartsThePresenceAndSessionLoops) {
    const fs::path installed = data_dir / "quorvane-launcher";
    write_file(installed, "x");
    const fs::path shortcut = platform::launcher_shortcut_paths().menu;
    write_file(shortcut, "[Desktop Entry]\nExec=/old/place\n");
    auto state = signed_in_state();
    run(rt, make_session_due(state->gravit));
    lib::CommandEnv env{
        page, state,
        discord::create_discord_presence(std::string("123"), discord::PushThread::Own,
                                         {std::chrono::milliseconds(2000), 1u << 20}),
        rt};
    Windows windows(shortcut);

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(lib::app_setup(env, windows, {.session_refresh = {.period = 200ms}}));
    const std::string repaired = platform::launcher_shortcut_text(installed, data_dir);
    EXPECT_EQ(windows.shortcut_at_window, repaired);

    // "in_launcher" for the launcher's own process, then the loop's first refresh 2 s on.
    const auto own = static_cast<std::uint32_t>(::getpid());
    for (const char* push : {"set-up", "presence loop"}) {
        SCOPED_TRACE(push);
        const json args = next_activity(10s);
        EXPECT_EQ(args["pid"], own);
        EXPECT_EQ(args["activity"]["state"], "В лаунчере");
        EXPECT_EQ(args["activity"]["details"], "Готов к бою");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);

    // Focus: pushed again at once, well before the loop's next refresh (7 s after its start).
    lib::on_focus_gained(env);
    EXPECT_EQ(next_activity(3s)["activity"]["state"], "В лаунчере");

    // The session loop renewed the due session and told the page.
    const auto refreshed = page.wait_for("session-refreshed", 20s);
    ASSERT_TRUE(refreshed);
    const json session = json::parse(*refreshed);
    EXPECT_EQ(session["username"], "demo");
    EXPECT_GE(session["oauth"]["expire"], 900);
}

}  // namespace
}  // namespace quorvane::test
