#pragma once
// The running game's log ("logs/latest.log" in its client folder): its last lines, and the text
// it gained since the last look. Both read only what they need and take invalid UTF-8 as U+FFFD,
// so a broken byte never stalls the scan.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/result.hpp"
#include "platform/file_identity.hpp"

namespace quorvane::game_process {

std::filesystem::path game_log_file(const std::filesystem::path& client_dir);

// The last `n` lines of a file, read backwards from its end, joined by "\n" (a "\r" before a
// line feed dropped, a final line feed starting no line).
Result<std::string, std::error_code> read_tail_lines(const std::filesystem::path& file,
                                                     std::size_t n);
// The client log's last `n` lines; empty when it cannot be read.
std::string read_log_tail(const std::filesystem::path& client_dir, std::size_t n);

// Where the scan of a log stands: which file it reads and how far.
struct LogCursor {
    std::optional<platform::FileIdentity> file;
    std::uint64_t offset = 0;
};
// The log as it is now: what it already holds was written before this moment (by an earlier
// game) and is never scanned.
LogCursor log_cursor_now(const std::filesystem::path& client_dir);
// The text added since the cursor. A replaced or shortened log is read again from its start;
// a character cut short at the end waits for the next read.
std::string read_new_log_text(const std::filesystem::path& client_dir, LogCursor& cursor);

}  // namespace quorvane::game_process
