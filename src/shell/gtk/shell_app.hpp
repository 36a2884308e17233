#pragma once
// The desktop shell on GTK 3 and WebKitGTK: the application with its single-instance guard, the
// window `main` with the embedded page, the command bridge and event delivery.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "lib/app_setup.hpp"
#include "lib/command_call.hpp"
#include "shell/app_context.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/window_observer.hpp"

namespace quorvane::shell {

class ShellApp final : public lib::AppHandle, public lib::WindowFactory {
public:
    // Creates the application (not yet registered with the session bus).
    ShellApp();
    ~ShellApp() override;
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;

    // Managed state and the command environment (before the application is built).
    void manage(std::shared_ptr<lib::AppState> state,
                std::shared_ptr<discord::DiscordPresence> presence, runtime::Runtime& runtime);

    // Takes the context, then registers on the session bus under the identifier. A second start
    // hands over to the running instance (which focuses its window) and answers its exit code.
    std::optional<int> build(AppContext context);

    // Lets `observer` watch the window from its creation on (the test build only).
    void set_observer(std::unique_ptr<WindowObserver> observer) { observer_ = std::move(observer); }

    // Runs the event loop; returns when the last window has closed.
    int run();

    // lib::AppHandle
    void emit(lib::Event event, std::string payload_json) override;
    void post_to_main(std::function<void()> fn) override;
    void open_devtools() override;
    void exit(int code) override;

    // lib::WindowFactory
    Result<void, std::string> create_main_window() override;

    // The single-instance callback: un-minimise, show and focus `main` when it exists.
    void focus_main_window();

    // Bridge entry point (main thread): one message of the page, answered through the reply
    // held under `reply_id`.
    void handle_message(std::uint64_t reply_id, const std::string& message_json);
    void note_button_press(const GdkEventButton* event);

    // Shows and presents the window unless it is gone or already shown.
    void reveal_window();

    // The window is being destroyed: its page and the replies it waits for go with it.
    void forget_window();

    PendingReplies& replies() { return replies_; }
    lib::CommandEnv& env() { return *env_; }
    WebKitWebView* web_view() const { return web_view_; }
    const AppContext& context() const { return *context_; }

private:
    static void on_activate(GApplication* app, gpointer self);
    void handle_invoke(std::uint64_t reply_id, std::string command, nlohmann::json args);
    void handle_window_op(const std::string& op);

    GtkApplication* app_ = nullptr;
    std::optional<AppContext> context_;
    std::unique_ptr<lib::CommandEnv> env_;
    bool setup_done_ = false;
    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    PendingReplies replies_;
    std::unique_ptr<WindowObserver> observer_;
    struct Press {
        guint button;
        gint x_root, y_root;
        guint32 time;
    };
    std::optional<Press> last_press_;
};

}  // namespace quorvane::shell
