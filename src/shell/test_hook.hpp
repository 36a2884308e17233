#pragma once
// Test-only page driver. When QUORVANE_TEST_HOOK names a JavaScript file, the launcher evaluates
// that file's body as an async function in its page at fixed points and prints each answer as a
// line "[test-hook] <phase> <json>" on standard output:
//   "start"        once the page has loaded;
//   "after-event"  after the native side emitted "launcher-update-progress" from a worker thread;
//   "after-focus"  after a second start handed over (preceded by "[test-hook] focus_main_window").
// The function receives {phase}. Without the variable none of this exists; normal runs never set
// it. The real-window test (tests/window) uses it.
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

namespace quorvane::shell {

class ShellApp;

class TestHook {
public:
    static std::unique_ptr<TestHook> from_environment(ShellApp& app);

    TestHook(ShellApp& app, std::string script) : app_(app), script_(std::move(script)) {}

    void attach(WebKitWebView* view);
    void on_focus_main_window();

private:
    void run_phase(const std::string& phase, bool then_emit);

    ShellApp& app_;
    std::string script_;
    WebKitWebView* view_ = nullptr;
    bool started_ = false;
};

}  // namespace quorvane::shell
