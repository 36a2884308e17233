#pragma once
// Something outside the shell that watches the window `main`. The test build of the launcher
// drives its page through one; the shipped program has none.
#include <webkit2/webkit2.h>

namespace quorvane::shell {

class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // The web view of `main` exists; the page is about to load.
    virtual void on_window_created(WebKitWebView* view) = 0;
    // A second start handed over and `main` was brought to the front.
    virtual void on_focus_main_window() = 0;
};

}  // namespace quorvane::shell
