#pragma once
// The page's channel into the shell: WebKit's script message handler "quorvane" with a reply per
// message. Only the app origin's page is answered.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <webkit2/webkit2.h>

namespace quorvane::shell {

class ShellApp;

inline constexpr std::string_view bridge_handler_name = "quorvane";

// The page's calls that wait for their answer. Each reply is kept with the JavaScript context of
// its own message and answered once, on the main thread; none outlives the window.
class PendingReplies {
public:
    PendingReplies() = default;
    ~PendingReplies();
    PendingReplies(const PendingReplies&) = delete;
    PendingReplies& operator=(const PendingReplies&) = delete;

    std::uint64_t hold(WebKitScriptMessageReply* reply, JSCValue* message);
    // Answers and forgets the reply; an id already answered or dropped is ignored.
    void answer(std::uint64_t id, const std::string& text);
    // The page is gone: every reply still held is released unanswered.
    void drop_all();

private:
    struct Held {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    static void release(Held& held);

    std::unordered_map<std::uint64_t, Held> held_;
    std::uint64_t next_id_ = 1;
};

// Registers the handler on the view's content manager; `app` must outlive the view.
void install_bridge(WebKitWebView* view, ShellApp* app);

}  // namespace quorvane::shell
