#include "lib/game_watch_sink.hpp"

#include "discord/presence_watch.hpp"

namespace quorvane::lib {

namespace {

class AppGameWatchSink final : public game_process::GameWatchSink {
public:
    AppGameWatchSink(AppHandle& app, std::shared_ptr<discord::DiscordPresence> presence)
        : app_(app), presence_(std::move(presence)) {}

    void game_running(std::uint32_t pid) override {
        app_.emit(Event::GameRunning, std::to_string(pid));
    }
    void game_connect_error(const game_process::GameConnectError& error) override {
        emit_event(app_, Event::GameConnectError, error);
    }
    void game_crashed(const game_process::GameCrashed& crash) override {
        emit_event(app_, Event::GameCrashed, crash);
    }
    void game_stopped() override { emit_event(app_, Event::GameStopped); }

    // A detached watch keeps "in game" for this game also after the window has closed.
    void presence_in_game(std::uint32_t pid, const std::string& details) override {
        discord::spawn_presence_watch(pid, details);
        if (presence_) {
            discord::set_presence_kind(*presence_, discord::PresenceKind::InGame, details, pid);
        }
    }
    void presence_in_launcher() override {
        if (presence_) {
            discord::set_presence_kind(*presence_, discord::PresenceKind::InLauncher, std::nullopt,
                                       std::nullopt);
        }
    }

private:
    AppHandle& app_;
    std::shared_ptr<discord::DiscordPresence> presence_;
};

}  // namespace

std::shared_ptr<game_process::GameWatchSink> game_watch_sink(
    AppHandle& app, std::shared_ptr<discord::DiscordPresence> presence) {
    return std::make_shared<AppGameWatchSink>(app, std::move(presence));
}

}  // namespace quorvane::lib
