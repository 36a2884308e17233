#include "platform/game_platform.hpp"

#include <fstream>
#include <string>

namespace quorvane::platform {

namespace {

constexpr const char* script_shell = "/bin/sh";

std::vector<std::string> command_line_of(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

// The process's program is the shell itself (the command line alone could be written by
// anyone): /proc/<pid>/exe names the file the shell link leads to.
bool runs_the_shell(std::uint32_t pid) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return false;
    const auto shell = std::filesystem::canonical(script_shell, ec);
    return !ec && exe == shell;
}

}  // namespace

std::vector<std::filesystem::path> vendor_java_roots() {
    return {"/usr/lib/jvm"};
}

ScriptInvocation script_invocation(const std::filesystem::path& script) {
    return {script_shell, {script.string()}};
}

std::optional<std::filesystem::path> running_start_script(std::uint32_t pid) {
    const auto args = command_line_of(pid);
    if (args.size() != 2 || args[0] != script_shell || args[1].empty()) return std::nullopt;
    if (!runs_the_shell(pid)) return std::nullopt;
    return std::filesystem::path(args[1]);
}

}  // namespace quorvane::platform
