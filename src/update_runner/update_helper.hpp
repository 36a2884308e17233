#pragma once
// The update-helper process mode: "<program> --hidden-update <pid> <installer> [<fallback>]"
// waits for the process to end, runs the installer into the data directory and starts the
// installed launcher.
#include <string>
#include <vector>

namespace quorvane::update_runner {

// False when the command line does not select the mode; otherwise does the work and answers
// true, whatever happened. Only the verified installer of the launcher's private temporary
// folder is ever run: any other path ends the mode as a missing installer does.
bool run_update_helper(const std::vector<std::string>& args);

}  // namespace quorvane::update_runner
