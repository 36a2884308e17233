#pragma once
// Drives the launcher's page for the window tests. QUORVANE_TEST_HOOK names a JavaScript file
// whose body runs as an async function of {phase, hookArgs} in the page at fixed points (hookArgs:
// the text of QUORVANE_TEST_HOOK_ARGS, for settings of the test); each answer is printed as
// "[test-hook] <phase> <json>" on standard output (first comes "[test-hook] acceleration <policy>",
// the web view's hardware-acceleration policy: "always", "never" or "on-demand"):
//   "start"        once the page has loaded;
//   "after-event"  after the native side emitted "launcher-update-progress" from a worker thread;
//   "after-focus"  after a second start handed over (preceded by "[test-hook] focus_main_window").
// Pages also get a message handler "quorvane_test" (with a reply) for what only native code can
// do: {op:"emit-storm", threads, seconds} emits "deploy-progress" from that many threads for that
// long and answers the count; {op:"load-foreign", html, base} loads a page of another origin past
// the navigation lock; {op:"report", value} prints "[test-hook] report <json>".
#include <memory>
#include <string>

#include "shell/gtk/window_observer.hpp"

namespace quorvane::shell {
class ShellApp;
}

namespace quorvane::test {

class PageDriver final : public shell::WindowObserver {
public:
    // None when QUORVANE_TEST_HOOK is unset or unreadable.
    static std::unique_ptr<shell::WindowObserver> from_environment(shell::ShellApp& app);

    PageDriver(shell::ShellApp& app, std::string script) : app_(app), script_(std::move(script)) {}

    void on_window_created(WebKitWebView* view) override;
    void on_focus_main_window() override;

    void run_phase(const std::string& phase, bool then_emit);
    shell::ShellApp& app() { return app_; }
    WebKitWebView* view() { return view_; }
    bool started = false;
    bool lock_bypassed = false;

private:
    shell::ShellApp& app_;
    std::string script_;
    WebKitWebView* view_ = nullptr;
};

}  // namespace quorvane::test
