#include "platform/command_line.hpp"

#include "platform/process.hpp"

namespace quorvane::platform {

std::vector<std::string> command_line() {
    return process_command_line(current_pid());
}

}  // namespace quorvane::platform
