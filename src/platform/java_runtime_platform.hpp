#pragma once
// Platform names of a downloaded Java runtime: the executable in its "bin" folder and the
// operating system, architecture and image of the Adoptium download for this machine.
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

}  // namespace quorvane::platform
