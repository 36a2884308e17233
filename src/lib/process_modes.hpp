#pragma once
// The two process modes that the command line can select before the window exists.
#include <optional>
#include <string>
#include <vector>

namespace quorvane::lib {

// What the presence-watch mode is given: the last "--pid=" and the last "--details=".
struct PresenceWatchArgs {
    std::optional<std::string> pid;
    std::optional<std::string> details;
};

// True when the update-helper mode owns this process: the first argument after the program
// path is exactly "--hidden-update".
bool selects_update_helper(const std::vector<std::string>& args);
// The presence-watch arguments when any element of the command line (the program path
// included) is exactly "--discord-presence".
std::optional<PresenceWatchArgs> selects_presence_watch(const std::vector<std::string>& args);

// Each runs its mode when the command line selects it and then reports true ("handled"), also
// when its further arguments are missing or unusable.
bool run_update_helper(const std::vector<std::string>& args);
bool run_presence_watch(const std::vector<std::string>& args);

}  // namespace quorvane::lib
