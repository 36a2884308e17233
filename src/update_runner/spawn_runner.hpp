#pragma once
// Writing, checking and starting the update runner that installs a verified installer once this
// launcher has ended.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "platform/update_runner.hpp"

namespace quorvane::update_runner {

// The runner's values for this launcher: its data directory, program file and shortcuts.
platform::RunnerValues runner_values(const std::filesystem::path& installer,
                                     const std::optional<std::string>& expected_sha512);

// Writes the runner into `script` (replacing an earlier one), checks it parses, starts it
// detached and pauses briefly; the error is the text the caller puts into its message.
Result<void, std::string> spawn_update_runner(const platform::RunnerValues& values,
                                              const std::filesystem::path& script);
// The same for this launcher, with the script in its private temporary folder.
Result<void, std::string> spawn_update_runner(const std::filesystem::path& installer,
                                              const std::optional<std::string>& expected_sha512);

}  // namespace quorvane::update_runner
