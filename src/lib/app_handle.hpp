#pragma once
// What commands and tasks use of the application: event delivery to the page, the main thread,
// the window's developer tools and the end of the process. The window implements it with GTK;
// the headless command runner with standard output. Nothing here depends on GTK.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace quorvane {
struct UserSession;
}

namespace quorvane::lib {

enum class Event {
    DeployProgress,
    GameRunning,
    GameStopped,
    GameCrashed,
    GameConnectError,
    LauncherUpdateProgress,
    SessionRefreshed,
};

inline constexpr std::array<std::string_view, 7> event_names = {
    "deploy-progress",   "game-running",       "game-stopped",
    "game-crashed",      "game-connect-error", "launcher-update-progress",
    "session-refreshed",
};

constexpr std::string_view event_name(Event e) {
    return event_names[static_cast<std::size_t>(e)];
}

class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Delivers one event with its JSON payload to the page; callable from any thread. A failed
    // delivery is dropped.
    virtual void emit(Event event, std::string payload_json) = 0;
    // Runs `fn` on the main (event-loop) thread, later.
    virtual void post_to_main(std::function<void()> fn) = 0;
    // Opens the window's developer tools; nothing without a window.
    virtual void open_devtools() = 0;
    // Ends the process with `code` (after a hand-over to an update).
    virtual void exit(int code) = 0;
};

template <class T>
void emit_event(AppHandle& app, Event event, const T& payload) {
    app.emit(event, json::to_json(payload));
}

inline void emit_event(AppHandle& app, Event event) {
    app.emit(event, "null");
}

// A session goes to the page only through session_refreshed_event (lib/session_event.hpp), which
// leaves its refresh token out.
void emit_event(AppHandle& app, Event event, const UserSession& session) = delete;

}  // namespace quorvane::lib
