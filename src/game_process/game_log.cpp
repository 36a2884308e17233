/*
 * Reads a client's log in two ways: backwards from the end for its last lines, and forwards from a
 * cursor for what was added. The tail gathers chunks until enough lines are certain, then splits
 * the decoded text. The forward scan keeps no open file between looks; the caller's LogCursor
 * carries the file's identity and the byte offset, and each read moves it on. Take the cursor
 * before the game starts, or its first lines are missed.
 */
#include "game_process/game_log.hpp"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace quorvane::game_process {

namespace fs = std::filesystem;

namespace {

// A tail never reads more than this from the end, however long its lines are.
constexpr std::uint64_t tail_read_cap = 1024 * 1024;
// New log text read at one look; the rest comes at the next.
constexpr std::uint64_t new_text_cap = 4 * 1024 * 1024;
constexpr std::uint64_t tail_chunk = 64 * 1024;

// Must run straight after the failing call, before anything else can change errno.
std::error_code last_error() {
    return std::error_code(errno, std::system_category());
}

// The last `n` lines of `text` as the log tail forms them.
std::string last_lines(std::string_view text, std::size_t n) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Only a line ended by a line feed loses its "\r"; an unfinished last line keeps it, since
        // the "\n" may not be written yet.
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    const std::size_t first = lines.size() > n ? lines.size() - n : 0;
    std::string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

fs::path game_log_file(const fs::path& client_dir) {
    return client_dir / "logs" / "latest.log";
}

Result<std::string, std::error_code> read_tail_lines(const fs::path& file, std::size_t n) {
    // Cleared first so that an older error is not reported as this one; opening a stream need not
    // set errno, hence the plain I/O error as a fallback.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(errno ? last_error() : std::make_error_code(std::errc::io_error));
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) return fail(std::make_error_code(std::errc::io_error));
    const std::uint64_t size = static_cast<std::uint64_t>(end);
    // Reads backwards until the buffer holds n line feeds before the last line's end.
    std::string buffer;
    std::uint64_t start = size;
    // The lowest offset the loop may reach: a 3 MiB file stops at 2 MiB, where the first line
    // returned may be cut at its front.
    const std::uint64_t floor = size > tail_read_cap ? size - tail_read_cap : 0;
    while (start > floor) {
        const std::uint64_t len = std::min(tail_chunk, start - floor);
        start -= len;
        std::string chunk(len, '\0');
        in.seekg(static_cast<std::streamoff>(start));
        if (!in.read(chunk.data(), static_cast<std::streamsize>(len))) {
            return fail(std::make_error_code(std::errc::io_error));
        }
        buffer.insert(0, chunk);
        std::string_view body = buffer;
        if (body.ends_with('\n')) body.remove_suffix(1);
        // With n line feeds inside the body, the last n lines are whole and only the piece before
        // them can be cut. For n = 2, "a\nb\nc\n" without its final line feed holds two, enough
        // for "b" and "c".
        if (static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) >= n) break;
    }
    // Decoded only once the chunks are joined, because a chunk border may split a character.
    return last_lines(lossy_utf8(buffer), n);
}

std::string read_log_tail(const fs::path& client_dir, std::size_t n) {
    auto tail = read_tail_lines(game_log_file(client_dir), n);
    return tail ? std::move(*tail) : std::string();
}

LogCursor log_cursor_now(const fs::path& client_dir) {
    LogCursor cursor;
    cursor.file = platform::file_identity(game_log_file(client_dir));
    if (cursor.file) cursor.offset = cursor.file->size;
    return cursor;
}

std::string read_new_log_text(const fs::path& client_dir, LogCursor& cursor) {
    const fs::path file = game_log_file(client_dir);
    const auto now = platform::file_identity(file);
    if (!now) return {};
    // A log missing when the cursor was taken has no identity and so is read from 0 once it
    // appears. The same happens when the size falls below the offset, say from 500 to 120 bytes.
    if (!cursor.file || !cursor.file->same_file(*now) || now->size < cursor.offset) {
        cursor.file = now;
        cursor.offset = 0;
    }
    if (now->size <= cursor.offset) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::uint64_t len = std::min(now->size - cursor.offset, new_text_cap);
    std::string bytes(len, '\0');
    in.seekg(static_cast<std::streamoff>(cursor.offset));
    in.read(bytes.data(), static_cast<std::streamsize>(len));
    // The file may have shrunk since its size was taken, so only the bytes really read are kept.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    bytes.resize(bytes.size() - incomplete_utf8_tail(bytes));
    // Counts raw bytes, not decoded ones, whose length can differ once U+FFFD stands in. If 10
    // bytes end with 2 of a three-byte character, the offset moves by 8 and those 2 are read again
    // next time.
    cursor.offset += bytes.size();
    return lossy_utf8(bytes);
}

}  // namespace quorvane::game_process
