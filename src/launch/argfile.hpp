#pragma once
// Keeping the game's argument list (tokens included) off the process table: a Java 9+ runtime
// reads it from an "@file" that only this user can read, in the launcher's private temporary
// folder. The file lives as long as the watch of the game; the start-up removes left-overs.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace quorvane::launch {

// Java reads argument files from version 9 on.
inline constexpr unsigned argfile_min_java = 9;

// The file's text: every argument quoted, so blanks, quotes, backslashes, "#" and line breaks
// reach the game unchanged.
std::string argfile_text(const std::vector<std::string>& args);

// Writes a new argument file (mode 0600, never over an existing file) in `temp_dir`.
Result<std::filesystem::path, std::error_code> write_argfile(const std::filesystem::path& temp_dir,
                                                             const std::vector<std::string>& args);

// Removes argument files whose launcher process has ended.
void remove_stale_argfiles(const std::filesystem::path& temp_dir);

}  // namespace quorvane::launch
