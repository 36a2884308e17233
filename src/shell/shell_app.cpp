#include "shell/shell_app.hpp"

#include <cstdio>
#include <cstdlib>

#include "json/writer.hpp"
#include "lib/dispatch.hpp"

namespace quorvane::shell {

namespace {

gboolean run_posted(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    return G_SOURCE_REMOVE;
}

}  // namespace

ShellApp::ShellApp() {
    app_ = gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
}

ShellApp::~ShellApp() {
    if (app_) g_object_unref(app_);
}

void ShellApp::manage(std::shared_ptr<lib::AppState> state,
                      std::shared_ptr<discord::DiscordPresence> presence, runtime::Runtime& runtime) {
    env_ = std::make_unique<lib::CommandEnv>(
        lib::CommandEnv{*this, std::move(state), std::move(presence), runtime});
}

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
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_))) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        }
        return 0;
    }
    return std::nullopt;
}

int ShellApp::run() { return g_application_run(G_APPLICATION(app_), 0, nullptr); }

void ShellApp::on_activate(GApplication*, gpointer self_ptr) {
    auto* self = static_cast<ShellApp*>(self_ptr);
    if (self->setup_done_) {
        self->focus_main_window();
        return;
    }
    self->setup_done_ = true;
    auto done = lib::app_setup(*self->env_, *self);
    if (!done) {
        std::fprintf(stderr, "the set-up step failed: %s\n", done.error().c_str());
        std::fflush(nullptr);
        std::_Exit(101);
    }
}

void ShellApp::focus_main_window() {
    if (window_ == nullptr) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    if (observer_) observer_->on_focus_main_window();
}

void ShellApp::post_to_main(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                    [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void ShellApp::emit(lib::Event event, std::string payload_json) {
    std::string script = "window.__QUORVANE_EVENT__&&window.__QUORVANE_EVENT__(";
    json::append_json_string(script, lib::event_name(event));
    script += ",";
    script += payload_json;
    script += ");";
    post_to_main([this, script = std::move(script)] {
        if (web_view_ == nullptr) return;  // no page yet: the event is dropped
        webkit_web_view_evaluate_javascript(web_view_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
}

void ShellApp::open_devtools() {
    if (web_view_ == nullptr) return;
    webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_));
}

void ShellApp::exit(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

void ShellApp::handle_invoke(std::string command, nlohmann::json args,
                             std::function<void(std::string)> reply) {
    // Answers reach the page on the main thread, whichever thread finished the command.
    auto answer = std::make_shared<std::function<void(std::string)>>(std::move(reply));
    auto to_page = [this, answer](std::string text) {
        if (g_main_context_is_owner(g_main_context_default())) {
            (*answer)(std::move(text));
        } else {
            post_to_main([answer, text = std::move(text)]() mutable { (*answer)(std::move(text)); });
        }
    };
    lib::ReplySlot slot = [to_page](lib::CommandReply r) {
        std::string text;
        if (r.is_ok()) {
            text = "{\"ok\":" + r.body + "}";
        } else {
            text = "{\"error\":";
            json::append_json_string(text, r.body);
            text += "}";
        }
        to_page(std::move(text));
    };
    const std::string name = command;
    if (!lib::dispatch_command(*env_, lib::CommandCall{std::move(command), std::move(args), std::move(slot)})) {
        std::string text = "{\"error\":";
        json::append_json_string(text, lib::unknown_command_text(name));
        to_page(text + "}");
    }
}

void ShellApp::note_button_press(const GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return;
    last_press_ = Press{event->button, static_cast<gint>(event->x_root),
                        static_cast<gint>(event->y_root), event->time};
}

void ShellApp::handle_window_op(const std::string& op) {
    if (window_ == nullptr) return;
    if (op == "start_dragging") {
        // The page asks while its primary button is down on the title bar; the drag starts from
        // that press.
        if (last_press_) {
            gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_->button),
                                       last_press_->x_root, last_press_->y_root, last_press_->time);
        }
    } else if (op == "minimize") {
        gtk_window_iconify(window_);
    } else if (op == "close") {
        gtk_window_close(window_);
    }
}

}  // namespace quorvane::shell
