#pragma once
// The set-up step, run once on the main thread when the event loop is ready, and the focus hook.
#include <string>

#include "common/result.hpp"
#include "gravit/session/refresh_loop.hpp"
#include "lib/command_call.hpp"

namespace quorvane::lib {

// What the set-up step needs of the window system.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // Builds and shows the window `main`.
    virtual Result<void, std::string> create_main_window() = 0;
};

// The pace of the session loop the set-up step starts (tests shorten it).
struct SetupSettings {
    gravit::RefreshLoopSettings session_refresh;
};

// The shortcut repair, presence "in_launcher", the presence loop and the session loop on the
// runtime, then the window. An error is fatal.
Result<void, std::string> app_setup(CommandEnv& env, WindowFactory& windows,
                                    SetupSettings settings = {});

// The window gained the keyboard focus: show the current presence again.
void on_focus_gained(CommandEnv& env);

}  // namespace quorvane::lib
