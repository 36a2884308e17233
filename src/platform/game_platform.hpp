#pragma once
// Platform names around the game's start: where installed Java runtimes live, the
// native-library folder, the class-path separator and the client's start script. (The Java
// executable's name is the runtime install's, in java_runtime_platform.hpp.)
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform {

#if defined(_WIN32)
inline constexpr char path_list_separator = ';';
inline constexpr std::array<std::string_view, 3> natives_subdir = {"natives", "mustdie", "x86-64"};
inline constexpr std::array<std::string_view, 2> start_script_names = {"launch.bat", "launch.sh"};
#else
inline constexpr char path_list_separator = ':';
#if defined(__aarch64__)
inline constexpr std::array<std::string_view, 3> natives_subdir = {"natives", "linux", "arm64"};
#else
inline constexpr std::array<std::string_view, 3> natives_subdir = {"natives", "linux", "x86-64"};
#endif
// Only a script the system shell can run is a start script here.
inline constexpr std::array<std::string_view, 1> start_script_names = {"launch.sh"};
#endif

// Folders whose entries are Java installations, searched in this order when neither the
// profile's runtime nor JAVA_HOME has one.
std::vector<std::filesystem::path> vendor_java_roots();

// How a start script runs: the program and its arguments. The script's path is one argument,
// never text for a shell to parse.
struct ScriptInvocation {
    std::filesystem::path program;
    std::vector<std::string> args;
};
ScriptInvocation script_invocation(const std::filesystem::path& script);

// The start script that process `pid` runs the way `script_invocation` starts one: its command
// line is exactly that invocation and its program is the shell's. None for any other process, so
// a shell the player runs for something else never passes for the game.
std::optional<std::filesystem::path> running_start_script(std::uint32_t pid);

}  // namespace quorvane::platform
