// A start held until the launcher has noted the child's id. posix_spawn cannot hold a child (its
// caller waits for the exec, and a caller killed meanwhile leaves the program to start anyway),
// so this forks. Between fork and exec only async-signal-safe calls are made, on lists prepared
// before the fork. The child waits for one byte on a socket; the socket's end without it (the
// launcher has gone) ends the child before it runs anything. A failed exec is reported through a
// close-on-exec pipe whose end-of-file tells that the program runs.
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/linux/spawn_attributes.hpp"

namespace quorvane::platform {

namespace {

std::error_code os_error(int code) {
    return {code, std::system_category()};
}

// The two ends of a close-on-exec channel, each closed once.
struct Channel {
    int read_end = -1;
    int write_end = -1;
    int error = 0;

    explicit Channel(bool socket) {
        int fds[2];
        const int rc = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds)
                              : ::pipe2(fds, O_CLOEXEC);
        if (rc != 0) {
            error = errno;
            return;
        }
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Channel() {
        close_read();
        close_write();
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void close_read() {
        if (read_end >= 0) ::close(read_end);
        read_end = -1;
    }
    void close_write() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
};

ssize_t read_retrying(int fd, void* into, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, into, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

[[noreturn]] void report_and_end(int report, int error) {
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// The child: wait for the launcher's word, then become the program in a session of its own.
[[noreturn]] void run_held(int gate, int report, const char* dir, const char* path,
                           char* const* argv, char* const* envp) {
    char go = 0;
    if (read_retrying(gate, &go, 1) != 1) ::_exit(127);
    // A new child never leads a process group; should the session be refused all the same, the
    // program runs on in the launcher's, as a spawn's second try does.
    (void)::setsid();
    if (*dir != '\0' && ::chdir(dir) != 0) report_and_end(report, errno);
    reset_signals_for_exec();
    // Only the standard streams reach the program.
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path, argv, envp);
    report_and_end(report, errno);
}

}  // namespace

Result<ChildProcess, std::error_code> spawn_detached_held(const SpawnRequest& request,
                                                          const BeforeStart& before_start) {
    std::vector<std::string> argv_items{request.program.string()};
    argv_items.insert(argv_items.end(), request.args.begin(), request.args.end());
    auto env_items = child_environment(request);
    auto argv = c_string_array(argv_items);
    auto envp = c_string_array(env_items);
    const std::string dir = request.working_dir.string();

    // A socket, so that the word to a child that has gone fails instead of raising SIGPIPE.
    Channel gate(true);
    Channel report(false);
    if (gate.error || report.error) return fail(os_error(gate.error ? gate.error : report.error));

    // No handler of the launcher's may run in the waiting child.
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    const int fork_error = errno;
    if (pid == 0) {
        ::close(gate.write_end);
        ::close(report.read_end);
        run_held(gate.read_end, report.write_end, dir.c_str(), argv_items.front().c_str(),
                 argv.data(), envp.data());
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) return fail(os_error(fork_error));
    gate.close_read();
    report.close_write();

    if (before_start) before_start(static_cast<std::uint32_t>(pid));
    (void)::send(gate.write_end, "g", 1, MSG_NOSIGNAL);
    gate.close_write();
    int exec_error = 0;
    if (read_retrying(report.read_end, &exec_error, sizeof exec_error) ==
        static_cast<ssize_t>(sizeof exec_error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(os_error(exec_error));
    }
    return ChildProcess(static_cast<std::uint32_t>(pid));
}

}  // namespace quorvane::platform
