#pragma once
// The page's side channel into the shell: WebKit's script message handler "quorvane" with a
// reply per message. Messages are accepted only while the view shows the app origin.
#include <webkit2/webkit2.h>

namespace quorvane::shell {

class ShellApp;

inline constexpr const char* bridge_handler_name = "quorvane";

// Registers the handler on the content manager; `app` must outlive it.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, ShellApp* app);

}  // namespace quorvane::shell
