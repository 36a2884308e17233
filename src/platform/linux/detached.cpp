#include "platform/detached.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "common/os_error.hpp"
#include "platform/linux/spawn_attributes.hpp"
#include "platform/process.hpp"

extern char** environ;

namespace quorvane::platform {

namespace {

// A child with the standard streams on the null device and the default signal state.
Result<pid_t, std::string> spawn(const std::vector<std::string>& argv, bool search_path) {
    if (argv.empty()) return fail(std::string("nothing to start"));
    std::vector<std::string> copy = argv;
    auto args = c_string_array(copy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    const DefaultSignalAttributes attr;
    pid_t pid = 0;
    const int rc = search_path
                       ? ::posix_spawnp(&pid, args[0], &actions, attr.get(), args.data(), environ)
                       : ::posix_spawn(&pid, args[0], &actions, attr.get(), args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(os_error_text(rc));
    return pid;
}

}  // namespace

Result<int, std::string> run_and_wait(const std::vector<std::string>& argv) {
    auto pid = spawn(argv, true);
    if (!pid) return fail(std::move(pid).error());
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

bool run_and_wait_at_most(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    auto pid = spawn(argv, false);
    if (!pid) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t r = ::waitpid(*pid, &status, WNOHANG);
        if (r == *pid || (r < 0 && errno != EINTR)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

void wait_for_exit(std::uint32_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_alive(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace quorvane::platform
