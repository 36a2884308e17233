#include "launch/argfile.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "platform/process.hpp"

namespace quorvane::launch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view file_prefix = "quorvane-game-args-";

// The launcher process that wrote a file: the number after the prefix.
std::optional<std::uint32_t> writer_pid(std::string_view name) {
    if (!name.starts_with(file_prefix)) return std::nullopt;
    name.remove_prefix(file_prefix.size());
    std::uint32_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || end == name.data() || end == name.data() + name.size() ||
        *end != '-') {
        return std::nullopt;
    }
    return pid;
}

}  // namespace

std::string argfile_text(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& arg : args) {
        out += '"';
        for (char c : arg) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    out += c;
            }
        }
        out += "\"\n";
    }
    return out;
}

Result<fs::path, std::error_code> write_argfile(const fs::path& temp_dir,
                                                const std::vector<std::string>& args) {
    static std::atomic<unsigned> sequence{0};
    std::random_device random;
    const fs::path path =
        temp_dir / fmt::format("{}{}-{}-{:08x}.txt", file_prefix, platform::current_pid(),
                               sequence.fetch_add(1), random());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::error_code(errno, std::system_category()));
    const std::string text = argfile_text(args);
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::error_code ec(n < 0 ? errno : EIO, std::system_category());
            ::close(fd);
            ::unlink(path.c_str());
            return fail(ec);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        const std::error_code ec(errno, std::system_category());
        ::unlink(path.c_str());
        return fail(ec);
    }
    return path;
}

void remove_stale_argfiles(const fs::path& temp_dir) {
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const auto pid = writer_pid(it->path().filename().string());
        if (!pid || platform::process_alive(*pid)) continue;
        if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
        fs::remove(it->path(), ec);
    }
}

}  // namespace quorvane::launch
