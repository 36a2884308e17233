#pragma once
// Where a failed deploy step is reported: one line on standard error and `last-deploy-error.txt`
// in the data directory, which keeps the last reported failure until the next one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::deploy {

inline constexpr std::string_view last_deploy_error_file = "last-deploy-error.txt";

// "unix=<seconds>\nstep=<step>\n<text>", no final line feed.
std::string step_failure_text(std::int64_t unix_seconds, std::string_view step,
                              std::string_view text);

// Writes "[deploy] step '<step>' failed: <text>" to standard error and the file in its step form
// (a failed write is dropped); gives the text back as the command's answer.
std::string record_step_failure(std::string_view step, std::string text);

// The running-game guard's form: "step=<step>\n<text>", no time line, nothing on standard error.
void record_guard_failure(const std::filesystem::path& data_dir, std::string_view step,
                          std::string_view text);

}  // namespace quorvane::deploy
