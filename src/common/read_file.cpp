/*
 * Reads a file into one string with plain system calls, appending up to 16 KiB at a time until
 * read reports the end.
 */
#include "common/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace quorvane {

Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::error_code(errno, std::system_category()));
    std::string content;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is captured before close can change errno; an interrupted read was already
            // retried above.
            std::error_code ec(errno, std::system_category());
            ::close(fd);
            return fail(ec);
        }
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace quorvane
