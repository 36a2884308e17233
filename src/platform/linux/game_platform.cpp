#include "platform/game_platform.hpp"

#include <string>

#include "platform/process.hpp"

namespace quorvane::platform {

namespace {

constexpr const char* script_shell = "/bin/sh";

// The process's program is the shell itself (the command line alone could be written by
// anyone): /proc/<pid>/exe names the file the shell link leads to.
bool runs_the_shell(std::uint32_t pid) {
    const auto exe = process_exe(pid);
    if (!exe) return false;
    std::error_code ec;
    const auto shell = std::filesystem::canonical(script_shell, ec);
    return !ec && *exe == shell;
}

}  // namespace

std::vector<std::filesystem::path> vendor_java_roots() {
    return {"/usr/lib/jvm"};
}

ScriptInvocation script_invocation(const std::filesystem::path& script) {
    return {script_shell, {script.string()}};
}

std::optional<std::filesystem::path> running_start_script(std::uint32_t pid) {
    const auto args = process_command_line(pid);
    if (args.size() != 2 || args[0] != script_shell || args[1].empty()) return std::nullopt;
    if (!runs_the_shell(pid)) return std::nullopt;
    return std::filesystem::path(args[1]);
}

}  // namespace quorvane::platform
