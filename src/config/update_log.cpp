#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <string>

#include <fmt/format.h>

#include "config/data_dir.hpp"

namespace quorvane::config {

namespace {

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Writes all of `text`, repeating interrupted writes; stops at any other failure.
void write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void update_log(std::string_view message) {
    std::string line = fmt::format("{} [update] {}\n", local_timestamp(), message);
    write_fully(STDERR_FILENO, line);

    auto dir = launcher_data_dir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int fd = ::open((dir / "updater.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    write_fully(fd, line);
    ::close(fd);
}

}  // namespace quorvane::config
