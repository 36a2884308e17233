#pragma once
// Running programs to their end for the self-update: no shell, standard streams on the null
// device.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace quorvane::platform {

// Runs `argv` (a program name is looked up in PATH) and waits for it: its exit code, or 128 plus
// the signal that ended it.
Result<int, std::string> run_and_wait(const std::vector<std::string>& argv);
// Starts `argv` and waits at most `limit` for it; true when it started (whatever its end).
bool run_and_wait_at_most(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
// Waits until the process has ended or `limit` has passed.
void wait_for_exit(std::uint32_t pid, std::chrono::milliseconds limit);

}  // namespace quorvane::platform
