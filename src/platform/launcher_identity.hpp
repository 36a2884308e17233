#pragma once
// How this build of the launcher names itself to the LaunchServer's launcher check.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform {

#if defined(_WIN32)
inline constexpr std::string_view launcher_variant = "EXE_WINDOWS_X86_64";
// Stock servers tell an executable launcher from a jar by this number.
inline constexpr std::optional<int> launcher_type = 2;
inline constexpr std::string_view executable_fallback_name = "quorvane-launcher.exe";
#elif defined(__aarch64__)
inline constexpr std::string_view launcher_variant = "LINUX_ARM64";
inline constexpr std::optional<int> launcher_type = std::nullopt;
inline constexpr std::string_view executable_fallback_name = "quorvane-launcher";
#else
inline constexpr std::string_view launcher_variant = "LINUX_X86_64";
inline constexpr std::optional<int> launcher_type = std::nullopt;
inline constexpr std::string_view executable_fallback_name = "quorvane-launcher";
#endif

// A path that opens the running program's own executable file, when the system can tell one.
std::optional<std::filesystem::path> running_executable();
// That file's SHA-512 (standard Base64 with padding), computed once per process: the image a
// process runs cannot change under it. None when it cannot be read.
std::optional<std::string> running_executable_sha512();

}  // namespace quorvane::platform
