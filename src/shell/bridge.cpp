#include "shell/bridge.hpp"

#include <string>

#include "json/writer.hpp"
#include "lib/command_call.hpp"
#include "shell/page_scheme.hpp"
#include "shell/shell_app.hpp"

namespace quorvane::shell {

namespace {

struct BridgeData {
    WebKitWebView* view;
    ShellApp* app;
};

// Reply values are made in a context of our own: the one a message arrives in does not outlive
// the signal, and most answers come later.
JSCContext* reply_context() {
    static JSCContext* context = jsc_context_new();
    return context;
}

// Holds the page's promise until it is answered, exactly once, on the main thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;

    explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    ~PendingReply() { release(); }
    void answer(const std::string& text) {
        if (reply == nullptr) return;
        JSCValue* value = jsc_value_new_string(reply_context(), text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        release();
    }
    void release() {
        if (reply) webkit_script_message_reply_unref(reply);
        reply = nullptr;
    }
};

std::string error_json(std::string_view text) {
    std::string out = "{\"error\":";
    json::append_json_string(out, text);
    return out + "}";
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
    auto* data = static_cast<BridgeData*>(user_data);
    auto pending = std::make_shared<PendingReply>(reply);

    // Only our own page may talk to the native side. Navigation (of every frame) is locked to the
    // app origin and the page's policy allows no frames, so the main frame is the only sender.
    if (!is_app_uri(webkit_web_view_get_uri(data->view))) {
        pending->answer(error_json("bridge messages are accepted only from the app origin"));
        return TRUE;
    }
    char* raw = jsc_value_to_json(value, 0);
    auto message = lib::parse_command_args(raw ? raw : "null");
    g_free(raw);
    if (!message || !message->is_object()) {
        pending->answer(error_json("malformed bridge message"));
        return TRUE;
    }
    const auto kind = message->find("kind");
    if (kind != message->end() && *kind == "invoke") {
        const auto cmd = message->find("cmd");
        if (cmd == message->end() || !cmd->is_string()) {
            pending->answer(error_json("malformed bridge message"));
            return TRUE;
        }
        const auto args = message->find("args");
        nlohmann::json arg_value = args == message->end() ? nlohmann::json::object() : *args;
        data->app->handle_invoke(cmd->get<std::string>(), std::move(arg_value),
                                 [pending](std::string text) { pending->answer(text); });
        return TRUE;
    }
    if (kind != message->end() && *kind == "window") {
        const auto op = message->find("op");
        const std::string name = op != message->end() && op->is_string() ? op->get<std::string>() : "";
        if (name != "start_dragging" && name != "minimize" && name != "close") {
            pending->answer(error_json("window operation not allowed: " + name));
            return TRUE;
        }
        pending->answer("{\"ok\":null}");
        data->app->handle_window_op(name);
        return TRUE;
    }
    pending->answer(error_json("malformed bridge message"));
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, ShellApp* app) {
    auto* data = new BridgeData{view, app};  // lives as long as the window
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, bridge_handler_name, nullptr);
    g_signal_connect_data(manager, "script-message-with-reply-received::quorvane",
                          G_CALLBACK(on_message), data,
                          [](gpointer p, GClosure*) { delete static_cast<BridgeData*>(p); },
                          GConnectFlags(0));
}

}  // namespace quorvane::shell
