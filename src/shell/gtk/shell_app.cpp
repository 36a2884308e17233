/*
 * Runs one GTK application from registration on the session bus to its window and the traffic
 * between page and native commands. The order of calls is manage, build, then run, because
 * activation uses the environment from manage without checking it. A page message enters at
 * handle_message and becomes a dispatched command or a window operation; its answer goes back
 * through replies_ under the message's number. Results and events from other threads return
 * through post_to_main, which keeps window_, web_view_ and replies_ on the main thread.
 */
#include "shell/gtk/shell_app.hpp"

#include <cstdio>

#include "common/process_exit.hpp"
#include "json/writer.hpp"
#include "lib/dispatch.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/main_thread.hpp"

namespace quorvane::shell {

namespace {

gboolean run_posted(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    // Ends the source after one run. GLib then calls the destroy notify set in post_to_main, which
    // deletes the function, so it must not be deleted here too.
    return G_SOURCE_REMOVE;
}

}  // namespace

// The constructing thread is recorded as the main thread, so it must also be the one that calls
// run.
ShellApp::ShellApp() {
    note_main_thread();
    // The id stays null until build sets it, which has to happen before registration.
    app_ = gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
}

ShellApp::~ShellApp() {
    if (app_) g_object_unref(app_);
}

void ShellApp::manage(std::shared_ptr<lib::AppState> state,
                      std::shared_ptr<discord::DiscordPresence> presence,
                      runtime::Runtime& runtime) {
    env_ = std::make_unique<lib::CommandEnv>(
        lib::CommandEnv{*this, std::move(state), std::move(presence), runtime});
}

// Null means this process is the primary instance and should go on to run. A number is the exit
// code to end with: 101 when registration failed, 0 when a running instance was activated.
std::optional<int> ShellApp::build(AppContext context) {
    context_ = context;
    const std::string id(context.identifier);
    g_application_set_application_id(G_APPLICATION(app_), id.c_str());
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
        std::fprintf(stderr, "the application could not be built: %s\n",
                     error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return 101;
    }
    if (g_application_get_is_remote(G_APPLICATION(app_))) {
        // The running instance gets "activate" and focuses its window; this start's arguments
        // are not passed on.
        g_application_activate(G_APPLICATION(app_));
        // The activation is only queued on the bus connection; without the flush this process
        // could end before it is sent.
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_))) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        }
        return 0;
    }
    return std::nullopt;
}

int ShellApp::run() {
    // The empty argument list leads straight to "activate", where the set-up happens.
    return g_application_run(G_APPLICATION(app_), 0, nullptr);
}

void ShellApp::on_activate(GApplication*, gpointer self_ptr) {
    auto* self = static_cast<ShellApp*>(self_ptr);
    if (self->setup_done_) {
        self->focus_main_window();
        return;
    }
    // Set before the set-up runs, so a further activation takes the focus path and cannot start a
    // second set-up.
    self->setup_done_ = true;
    auto done = lib::app_setup(*self->env_, *self);
    if (!done) {
        std::fprintf(stderr, "the set-up step failed: %s\n", done.error().c_str());
        end_process_now(101);
    }
}

void ShellApp::focus_main_window() {
    expect_main_thread("focus_main_window");
    // With no window yet, or none any more, the observer is not told either.
    if (window_ == nullptr) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    if (observer_) observer_->on_focus_main_window();
}

void ShellApp::post_to_main(std::function<void()> fn) {
    // The heap copy belongs to the source, whose destroy notify deletes it whether or not it ran.
    // Default priority puts it ahead of ordinary idle work such as redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                    [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// An event named "x" with payload {"a":1} calls the page's handler as ("x",{"a":1}); the && skips
// the call while the page has not defined one. The payload is inserted verbatim, so it must
// already be complete JSON.
void ShellApp::emit(lib::Event event, std::string payload_json) {
    std::string script = "window.__QUORVANE_EVENT__&&window.__QUORVANE_EVENT__(";
    json::append_json_string(script, lib::event_name(event));
    script += ",";
    script += payload_json;
    script += ");";
    // Posted even from the main thread, so web_view_ is checked at delivery, not when the event is
    // emitted.
    post_to_main([this, script = std::move(script)] {
        expect_main_thread("emit");
        if (web_view_ == nullptr) return;  // no page yet: the event is dropped
        webkit_web_view_evaluate_javascript(web_view_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
}

void ShellApp::open_devtools() {
    expect_main_thread("open_devtools");
    if (web_view_ == nullptr) return;
    webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_));
}

void ShellApp::exit(int code) {
    end_process_now(code);
}

// Frees no widget, only forgets the pointers, so the null checks elsewhere turn later calls into
// no-ops. A command still running may finish after this and answer a number already dropped.
void ShellApp::forget_window() {
    expect_main_thread("forget_window");
    replies_.drop_all();
    window_ = nullptr;
    web_view_ = nullptr;
}

void ShellApp::handle_message(std::uint64_t reply_id, const std::string& message_json) {
    auto message = read_bridge_message(message_json);
    if (!message) {
        replies_.answer(reply_id, message.error());
        return;
    }
    if (auto* invoke = std::get_if<InvokeMessage>(&*message)) {
        handle_invoke(reply_id, std::move(invoke->command), std::move(invoke->args));
        return;
    }
    // Answered before the operation, since "close" can lead to forget_window, which drops waiting
    // replies. The page therefore gets null even for an operation that is ignored.
    replies_.answer(reply_id, ok_answer("null"));
    handle_window_op(std::get<WindowMessage>(*message).op);
}

void ShellApp::handle_invoke(std::uint64_t reply_id, std::string command, nlohmann::json args) {
    // The answer reaches the page on the main thread, whichever thread finished the command;
    // only the reply's number leaves this thread.
    lib::ReplySlot slot = [this, reply_id](lib::CommandReply r) {
        std::string text = answer_of(r);
        // A command that finishes at once on the main thread is answered before dispatch_command
        // returns. The slot holds this, so the shell must outlive commands that can still answer.
        if (on_main_thread()) {
            replies_.answer(reply_id, text);
        } else {
            post_to_main(
                [this, reply_id, text = std::move(text)] { replies_.answer(reply_id, text); });
        }
    };
    // Copied because command is moved into the call, while the error text below still needs the
    // name.
    const std::string name = command;
    if (!lib::dispatch_command(
            *env_, lib::CommandCall{std::move(command), std::move(args), std::move(slot)})) {
        replies_.answer(reply_id, error_answer(lib::unknown_command_text(name)));
    }
}

void ShellApp::note_button_press(const GdkEventButton* event) {
    // A double click also delivers a GDK_2BUTTON_PRESS event; the type check keeps it from
    // replacing the recorded press.
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return;
    last_press_ = Press{event->button, static_cast<gint>(event->x_root),
                        static_cast<gint>(event->y_root), event->time};
}

void ShellApp::handle_window_op(const std::string& op) {
    expect_main_thread("window operation");
    if (window_ == nullptr) return;
    if (op == "start_dragging") {
        // The page asks while its primary button is down on the title bar; the drag starts from
        // that press.
        if (last_press_) {
            // The window manager needs the button, root position and time of a real press, which
            // the page's message does not carry.
            gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_->button),
                                       last_press_->x_root, last_press_->y_root, last_press_->time);
        }
    } else if (op == "minimize") {
        gtk_window_iconify(window_);
    } else if (op == "close") {
        // Takes the same path as the title bar's close button, including the delete event.
        gtk_window_close(window_);
    }
}

}  // namespace quorvane::shell
