#pragma once
// Starting programs for the self-update: no shell, standard streams on the null device.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace quorvane::platform {

// Starts `argv` in a session of its own with `cwd` as working folder and does not wait.
Result<void, std::string> start_detached(const std::vector<std::string>& argv,
                                         const std::filesystem::path& cwd);
// The same in this process's session: the second try when a session of its own is refused.
Result<void, std::string> start_in_session(const std::vector<std::string>& argv,
                                           const std::filesystem::path& cwd);
// Runs `argv` (a program name is looked up in PATH) and waits for it: its exit code, or 128 plus
// the signal that ended it.
Result<int, std::string> run_and_wait(const std::vector<std::string>& argv);
// Starts `argv` and waits at most `limit` for it; true when it started (whatever its end).
bool run_and_wait_at_most(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
// Waits until the process has ended or `limit` has passed.
void wait_for_exit(std::uint32_t pid, std::chrono::milliseconds limit);

}  // namespace quorvane::platform
