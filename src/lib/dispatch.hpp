#pragma once
// The one handler of the page's commands.
#include <string>
#include <string_view>

#include "lib/command_call.hpp"

namespace quorvane::lib {

// False for a name outside the table (the call is dropped unanswered; the bridge answers it with
// `unknown_command_text`). True otherwise: the reply has been given, or a task will give it.
bool dispatch_command(CommandEnv& env, CommandCall call);

std::string unknown_command_text(std::string_view name);

}  // namespace quorvane::lib
