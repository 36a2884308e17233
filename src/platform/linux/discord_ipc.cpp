// Discord's Unix sockets: "discord-ipc-N" in $XDG_RUNTIME_DIR, then $TMPDIR, then /tmp. A
// socket counts only when it and the process behind it belong to this user: the shared folders
// are writable by anyone, and the presence must not go to a stranger's listener.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "platform/discord_ipc.hpp"

namespace quorvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

std::string errno_text(std::string_view what, int code) {
    return fmt::format("{}: {}", what, std::strerror(code));
}

// Waits until the descriptor is ready for `events` or the deadline passes.
Result<void, std::string> wait_ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return fail(std::string("timed out"));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return Ok{};
        if (n < 0 && errno != EINTR) return fail(errno_text("poll", errno));
    }
}

class UnixPipe final : public DiscordPipe {
public:
    explicit UnixPipe(int fd) : fd_(fd) {}
    ~UnixPipe() override { ::close(fd_); }

    Result<void, std::string> write_all(std::string_view bytes,
                                        std::chrono::milliseconds limit) override {
        const auto deadline = Clock::now() + limit;
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno_text("write", errno));
            QV_TRY_VOID(wait_ready(fd_, POLLOUT, deadline));
        }
        return Ok{};
    }

    Result<void, std::string> read_exact(char* out, std::size_t size,
                                         std::chrono::milliseconds limit) override {
        const auto deadline = Clock::now() + limit;
        while (size > 0) {
            const ssize_t n = ::recv(fd_, out, size, 0);
            if (n > 0) {
                out += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return fail(std::string("connection closed"));
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(errno_text("read", errno));
            QV_TRY_VOID(wait_ready(fd_, POLLIN, deadline));
        }
        return Ok{};
    }

private:
    int fd_;
};

std::vector<std::string> socket_folders() {
    std::vector<std::string> out;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') out.emplace_back(value);
    }
    out.emplace_back("/tmp");
    std::vector<std::string> unique;
    for (auto& folder : out) {
        if (std::find(unique.begin(), unique.end(), folder) == unique.end()) {
            unique.push_back(std::move(folder));
        }
    }
    return unique;
}

// A connected socket to `path`, or why not (an empty text: nothing by that name).
Result<int, std::string> connect_socket(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return fail(errno == ENOENT ? std::string() : errno_text("stat", errno));
    }
    if (!S_ISSOCK(st.st_mode)) return fail(std::string("not a socket"));
    if (st.st_uid != ::geteuid()) return fail(std::string("owned by another user"));

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) return fail(std::string("path too long"));
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(errno_text("socket", errno));
    auto refuse = [fd](std::string text) -> Result<int, std::string> {
        ::close(fd);
        return fail(std::move(text));
    };
    // A local connect completes at once (or fails with EAGAIN when the listener's queue is full).
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        return refuse(errno_text("connect", errno));
    }
    // The file's owner was checked before connecting; the listener's own identity closes the
    // window in which the name could have been swapped.
    ucred peer{};
    socklen_t len = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
        return refuse("listener belongs to another user");
    }
    return fd;
}

}  // namespace

Result<std::unique_ptr<DiscordPipe>, std::string> open_discord_pipe() {
    std::string last = "no discord-ipc socket found";
    for (const auto& folder : socket_folders()) {
        for (int n = 0; n < 10; ++n) {
            const auto path = fmt::format("{}/discord-ipc-{}", folder, n);
            auto fd = connect_socket(path);
            if (fd) return std::unique_ptr<DiscordPipe>(std::make_unique<UnixPipe>(*fd));
            if (!fd.error().empty()) last = fmt::format("{}: {}", path, fd.error());
        }
    }
    return fail(std::move(last));
}

}  // namespace quorvane::platform
