#pragma once
// File names of a Java runtime's programs on this platform.
#include <string_view>

namespace quorvane::platform {

#if defined(_WIN32)
inline constexpr std::string_view java_executable_name = "java.exe";
#else
inline constexpr std::string_view java_executable_name = "java";
#endif

}  // namespace quorvane::platform
