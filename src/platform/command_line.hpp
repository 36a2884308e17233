#pragma once
#include <string>
#include <vector>

namespace quorvane::platform {

// This process's command line, the program path first; empty when it cannot be read.
std::vector<std::string> command_line();

}  // namespace quorvane::platform
