#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "platform/update_runner.hpp"

extern char** environ;

namespace quorvane::platform {

namespace {

// Runs a program (no shell) with the standard streams on the null device and waits for it.
Result<int, std::string> run_and_wait(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail(os_error_text(rc));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

Result<void, std::string> validate_runner_script(const std::filesystem::path& script) {
    auto code = run_and_wait({"/bin/sh", "-n", script.string()});
    if (!code) return fail(std::move(code).error());
    if (*code != 0) return fail(std::string("generated sh update runner failed syntax validation"));
    return Ok{};
}

Result<void, std::string> start_update_runner(const std::filesystem::path& script) {
    // setsid forks the runner into a session of its own and exits at once: the runner is no
    // child of this process, so it neither waits for a reaper nor ends with it.
    auto code = run_and_wait({"setsid", "-f", "/bin/sh", script.string()});
    if (!code) return fail(std::move(code).error());
    if (*code != 0) {
        return fail(fmt::format("setsid start update runner failed: exit code: {}", *code));
    }
    return Ok{};
}

}  // namespace quorvane::platform
