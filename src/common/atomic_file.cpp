#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace quorvane {

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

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

Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view content) {
    std::string temp = path.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(last_error());
    // mkstemp creates the file 0600; a settings file is an ordinary user file.
    ::fchmod(fd, 0644);
    auto written = write_all(fd, content);
    if (written && ::fsync(fd) != 0) written = fail(last_error());
    if (::close(fd) != 0 && written) written = fail(last_error());
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = fail(last_error());
    if (!written) ::unlink(temp.c_str());
    return written;
}

}  // namespace quorvane
