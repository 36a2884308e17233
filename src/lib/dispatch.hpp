#pragma once
// The one handler of the page's commands.
#include <string>
#include <string_view>

#include "lib/command_call.hpp"

namespace quorvane::lib {
struct CommandEntry;
}

namespace quorvane::lib {

// False for a name outside the table (the call is dropped unanswered; the bridge answers it with
// `unknown_command_text`). True otherwise: the reply has been given, or a task will give it.
bool dispatch_command(CommandEnv& env, CommandCall call);

// Runs one entry of the table (`entry` must outlive a task it starts): at once on this thread, or
// as a task. A body that throws is answered with the exception's text.
void dispatch_entry(CommandEnv& env, const CommandEntry& entry, CommandCall call);

std::string unknown_command_text(std::string_view name);

}  // namespace quorvane::lib
