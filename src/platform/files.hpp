#pragma once
// The file operations the launcher's own state is kept with (settings, sessions, avatars, logs),
// so no other folder calls the operating system's file interface itself.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane::platform {

// Whether anything is at `path`. `entry_exists` looks at the entry itself, so a dangling link
// counts; `path_exists` follows links. An entry that cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);
bool path_exists(const std::filesystem::path& path);

// The whole content of a file, or the operating system's error.
Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

// Whole-file replacement that never leaves a half-written file behind: the content goes to a
// temporary file beside the target, is flushed and renamed over it. The folder must exist; on
// failure the target is unchanged and the temporary file is gone.
Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view content);

// `write_file_atomic` without the flush to the disk, for a record that only matters while the
// machine runs. The temporary file is named `temp_prefix` and six random letters, made new, so
// no entry left in the folder under any name keeps the write from happening.
Result<void, std::error_code> replace_file_unflushed(const std::filesystem::path& path,
                                                     std::string_view content,
                                                     std::string_view temp_prefix);

// `write_file_atomic`, except that a file already holding exactly `content` is left as it is:
// no write and no flush to the disk.
Result<void, std::error_code> write_file_if_changed(const std::filesystem::path& path,
                                                    std::string_view content);

// Adds `text` at the end of a log file, created when missing; a log line that cannot be written
// is dropped.
void append_to_file(const std::filesystem::path& path, std::string_view text);

// Removes a file or link (never a folder).
Result<void, std::error_code> remove_file(const std::filesystem::path& path);

}  // namespace quorvane::platform
