#include "platform/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "platform/linux/spawn_attributes.hpp"

extern char** environ;

namespace quorvane::platform {

namespace {

std::int32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// One posix_spawn with the default signal state; `output_fd` (when set) becomes both output
// streams.
int spawn_once(pid_t& pid, const std::string& program, std::vector<std::string>& argv_items,
               std::vector<std::string>& env_items, const std::filesystem::path* working_dir,
               bool own_session, int output_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
    }
    // The child gets the standard streams and nothing else of the launcher's.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
    const DefaultSignalAttributes attr(own_session);
    auto argv = c_string_array(argv_items);
    auto envp = c_string_array(env_items);
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, attr.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      exit_code_(other.exit_code_),
      release_actions_(std::move(other.release_actions_)) {
    other.release_actions_.clear();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, 0);
        exit_code_ = other.exit_code_;
        release_actions_ = std::move(other.release_actions_);
        other.release_actions_.clear();
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    release();
}

void ChildProcess::release() {
    auto actions = std::move(release_actions_);
    release_actions_.clear();
    for (auto& action : actions) {
        if (action) action();
    }
}

void ChildProcess::on_release(std::function<void()> action) {
    release_actions_.push_back(std::move(action));
}

Result<std::optional<std::int32_t>, std::error_code> ChildProcess::try_wait() {
    if (exit_code_) return exit_code_;
    if (pid_ == 0) return fail(std::make_error_code(std::errc::no_child_process));
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(std::error_code(errno, std::system_category()));
    if (got == 0) return std::optional<std::int32_t>{};
    exit_code_ = exit_code_of(status);
    return exit_code_;
}

Result<ChildProcess, std::error_code> spawn_detached(const SpawnRequest& request) {
    std::vector<std::string> argv_items{request.program.string()};
    argv_items.insert(argv_items.end(), request.args.begin(), request.args.end());
    auto env_items = child_environment(request);
    pid_t pid = 0;
    int rc =
        spawn_once(pid, argv_items.front(), argv_items, env_items, &request.working_dir, true, -1);
    if (rc != 0) {
        rc = spawn_once(pid, argv_items.front(), argv_items, env_items, &request.working_dir, false,
                        -1);
    }
    if (rc != 0) return fail(std::error_code(rc, std::system_category()));
    return ChildProcess(static_cast<std::uint32_t>(pid));
}

std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit, std::size_t cap) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> argv_items{program.string()};
    argv_items.insert(argv_items.end(), args.begin(), args.end());
    std::vector<std::string> env_items;
    for (char** e = environ; e && *e; ++e) env_items.emplace_back(*e);
    pid_t pid = 0;
    const int rc =
        spawn_once(pid, argv_items.front(), argv_items, env_items, nullptr, false, fds[1]);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    bool timed_out = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        if (ready < 0) break;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() < cap) out.append(buf, std::min<std::size_t>(n, cap - out.size()));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) return std::nullopt;
    return out;
}

}  // namespace quorvane::platform
