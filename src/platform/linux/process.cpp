#include "platform/process.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <fstream>
#include <string>

#include "common/os_error.hpp"

namespace quorvane::platform {

namespace {

std::filesystem::path proc_dir(std::uint32_t pid) {
    return "/proc/" + std::to_string(pid);
}

// The one-letter state of /proc/<pid>/stat; the command name in parentheses may hold blanks and
// parentheses, so the state is read after the last ")".
char process_state(std::uint32_t pid) {
    std::ifstream in(proc_dir(pid) / "stat");
    std::string line;
    if (!std::getline(in, line)) return '\0';
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return '\0';
    return line[close + 2];
}

bool is_java_name(const std::filesystem::path& p) {
    const auto name = p.filename().string();
    return name == "java" || name == "javaw";
}

}  // namespace

bool process_alive(std::uint32_t pid) {
    // 0 and ids beyond pid_t would address process groups or nothing at all.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    const char state = process_state(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

bool process_is_java(std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    if (const auto exe = process_exe(pid)) return is_java_name(*exe);
    // Another user's process hides its executable; its first argument still names the program.
    const auto args = process_command_line(pid);
    if (args.empty() || args[0].empty()) return false;
    return is_java_name(args[0]);
}

bool process_runs_this_program(std::uint32_t pid) {
    if (!process_alive(pid)) return false;
    // The link leads to the program file itself, so the paths it was started by do not matter.
    struct stat theirs {};
    struct stat ours {};
    if (::stat((proc_dir(pid) / "exe").c_str(), &theirs) != 0) return false;
    if (::stat("/proc/self/exe", &ours) != 0) return false;
    return theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

std::vector<std::string> process_command_line(std::uint32_t pid) {
    std::ifstream in(proc_dir(pid) / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

std::optional<std::filesystem::path> process_exe(std::uint32_t pid) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink(proc_dir(pid) / "exe", ec);
    if (ec) return std::nullopt;
    return exe;
}

std::uint32_t current_pid() {
    return static_cast<std::uint32_t>(::getpid());
}

Result<std::filesystem::path, std::string> locate_current_exe() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(os_error_text(ec));
    auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : canonical;
}

std::optional<std::filesystem::path> current_exe_path() {
    auto path = locate_current_exe();
    if (!path) return std::nullopt;
    return std::move(*path);
}

}  // namespace quorvane::platform
