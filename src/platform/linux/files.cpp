#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace quorvane::platform {

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Writes all of `content`, repeating interrupted and partial writes.
Result<void, std::error_code> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(last_error());
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return Ok{};
}

}  // namespace

bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool path_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(last_error());
    std::string content;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::error_code ec = last_error();
            ::close(fd);
            return fail(ec);
        }
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// Writes `content` to a new file made from the template `temp` (mkstemp's form, beside `path`)
// and renames it over `path`; the temporary file is gone on failure.
Result<void, std::error_code> replace_through(std::string temp, const std::filesystem::path& path,
                                              std::string_view content, bool flush) {
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(last_error());
    // mkstemp creates the file 0600; a settings file is an ordinary user file.
    ::fchmod(fd, 0644);
    auto written = write_all(fd, content);
    if (written && flush && ::fsync(fd) != 0) written = fail(last_error());
    if (::close(fd) != 0 && written) written = fail(last_error());
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = fail(last_error());
    if (!written) ::unlink(temp.c_str());
    return written;
}

}  // namespace

Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view content) {
    return replace_through(path.string() + ".tmp-XXXXXX", path, content, true);
}

Result<void, std::error_code> replace_file_unflushed(const std::filesystem::path& path,
                                                     std::string_view content,
                                                     std::string_view temp_prefix) {
    std::string temp = (path.parent_path() / temp_prefix).string();
    temp += "XXXXXX";
    return replace_through(std::move(temp), path, content, false);
}

Result<void, std::error_code> write_file_if_changed(const std::filesystem::path& path,
                                                    std::string_view content) {
    if (auto current = read_whole_file(path); current && *current == content) return Ok{};
    return write_file_atomic(path, content);
}

void append_to_file(const std::filesystem::path& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)write_all(fd, text);
    ::close(fd);
}

Result<void, std::error_code> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return fail(last_error());
    return Ok{};
}

}  // namespace quorvane::platform
