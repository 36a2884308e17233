#pragma once
// Platform names of a downloaded Java runtime (the executable in its "bin" folder and the
// operating system, architecture and image of the Adoptium download for this machine), and the
// file modes a runtime needs to run.
#include <filesystem>
#include <string_view>

namespace quorvane::platform {

#if defined(_WIN32)
inline constexpr std::string_view runtime_java_name = "java.exe";
inline constexpr std::string_view adoptium_platform = "windows/x64/jre";
#elif defined(__aarch64__)
inline constexpr std::string_view runtime_java_name = "java";
inline constexpr std::string_view adoptium_platform = "linux/aarch64/jre";
#else
inline constexpr std::string_view runtime_java_name = "java";
inline constexpr std::string_view adoptium_platform = "linux/x64/jre";
#endif

// Whether `path` (links followed) is a regular file this process may run.
bool is_executable_file(const std::filesystem::path& path);

// Gives the runtime in `java_dir` the run bits that an archive without Unix modes or the folder
// sync (which creates plain files) could not bring: on every file of its "bin" folder and on
// "lib/jspawnhelper", through which the runtime starts processes. Links are left alone. A file
// that cannot be changed is left for the runtime's own check to find.
void give_runtime_run_bits(const std::filesystem::path& java_dir);

}  // namespace quorvane::platform
