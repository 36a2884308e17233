#include "shell/gtk/bridge.hpp"

#include <exception>

#include "shell/app_origin.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/main_thread.hpp"

namespace quorvane::shell {

PendingReplies::~PendingReplies() {
    drop_all();
}

std::uint64_t PendingReplies::hold(WebKitScriptMessageReply* reply, JSCValue* message) {
    expect_main_thread("PendingReplies::hold");
    const std::uint64_t id = next_id_++;
    held_.emplace(id, Held{webkit_script_message_reply_ref(reply),
                           JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
    return id;
}

void PendingReplies::answer(std::uint64_t id, const std::string& text) {
    expect_main_thread("PendingReplies::answer");
    auto it = held_.find(id);
    if (it == held_.end()) return;
    Held held = it->second;
    held_.erase(it);
    JSCValue* value = jsc_value_new_string(held.context, text.c_str());
    webkit_script_message_reply_return_value(held.reply, value);
    g_object_unref(value);
    release(held);
}

void PendingReplies::drop_all() {
    expect_main_thread("PendingReplies::drop_all");
    for (auto& [id, held] : held_) release(held);
    held_.clear();
}

void PendingReplies::release(Held& held) {
    webkit_script_message_reply_unref(held.reply);
    g_object_unref(held.context);
}

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
    expect_main_thread("bridge message");
    auto* app = static_cast<ShellApp*>(user_data);
    // Only our own page may talk to the native side: a message from a page of any other origin
    // is dropped unanswered. Navigation is locked to the app origin and the page's policy allows
    // no frames, so the main frame is the only sender.
    if (app->web_view() == nullptr || !is_app_uri(webkit_web_view_get_uri(app->web_view()))) {
        return TRUE;
    }
    const std::uint64_t id = app->replies().hold(reply, value);
    char* raw = jsc_value_to_json(value, 0);
    const std::string text = raw ? raw : "null";
    g_free(raw);
    try {
        app->handle_message(id, text);
    } catch (const std::exception& e) {
        app->replies().answer(id, error_answer(e.what()));
    }
    return TRUE;
}

}  // namespace

void install_bridge(WebKitWebView* view, ShellApp* app) {
    static_assert(bridge_handler_name == "quorvane");
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, bridge_handler_name.data(), nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::quorvane",
                     G_CALLBACK(on_message), app);
}

}  // namespace quorvane::shell
