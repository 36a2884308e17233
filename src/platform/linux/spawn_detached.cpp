// A double fork: the intermediate child starts the program and ends at once, so the program is
// adopted by the system and this process never has to reap it. Between fork and exec only
// async-signal-safe calls are made (the launcher has other threads); everything the child needs
// is prepared before the fork. The grandchild reports its id, or why exec failed, through a
// close-on-exec pipe whose end-of-file tells that the program is running.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "common/os_error.hpp"
#include "platform/linux/spawn_attributes.hpp"
#include "platform/process.hpp"

extern char** environ;

namespace quorvane::platform {

namespace {

struct Report {
    char what;  // 'P': the program's id, 'F': fork failed, 'X': exec failed
    int value;
};

void send_report(int fd, char what, int value) {
    const Report r{what, value};
    (void)!::write(fd, &r, sizeof r);
}

[[noreturn]] void exec_program(const char* path, char* const* argv, int devnull, int report) {
    reset_signals_for_exec();
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // Nothing else the launcher holds open reaches the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path, argv, environ);
    send_report(report, 'X', errno);
    ::_exit(127);
}

}  // namespace

Result<std::uint32_t, std::string> spawn_detached(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args) {
    std::string path = program.string();
    std::vector<std::string> owned{path};
    owned.insert(owned.end(), args.begin(), args.end());
    auto argv = c_string_array(owned);

    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) return fail(os_error_text(errno));
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(devnull);
        return fail(os_error_text(e));
    }

    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) exec_program(path.c_str(), argv.data(), devnull, report[1]);
        if (grandchild < 0)
            send_report(report[1], 'F', errno);
        else
            send_report(report[1], 'P', grandchild);
        ::_exit(0);
    }
    const int fork_error = errno;
    ::close(report[1]);
    ::close(devnull);
    if (child < 0) {
        ::close(report[0]);
        return fail(os_error_text(fork_error));
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }

    std::optional<std::uint32_t> started;
    int failure = 0;
    Report r{};
    for (;;) {
        const ssize_t n = ::read(report[0], &r, sizeof r);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof r)) break;
        if (r.what == 'P')
            started = static_cast<std::uint32_t>(r.value);
        else
            failure = r.value;
    }
    ::close(report[0]);
    if (failure != 0) return fail(os_error_text(failure));
    if (!started) return fail(std::string("the starting process ended without a report"));
    return *started;
}

}  // namespace quorvane::platform
