#pragma once
// The set-up step, run once on the main thread when the event loop is ready, and the focus hook.
#include <string>

#include "common/result.hpp"
#include "lib/command_call.hpp"

namespace quorvane::lib {

// What the set-up step needs of the window system.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // Builds and shows the window `main`.
    virtual Result<void, std::string> create_main_window() = 0;
};

// Presence "in_launcher", the presence loop on the runtime, then the window. An error is fatal.
Result<void, std::string> app_setup(CommandEnv& env, WindowFactory& windows);

// The window gained the keyboard focus: show the current presence again.
void on_focus_gained(CommandEnv& env);

}  // namespace quorvane::lib
