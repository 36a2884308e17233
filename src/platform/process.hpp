#pragma once
// Questions about processes by id, and about this process.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorvane::platform {

// True while the process exists and has not ended (a zombie that nobody reaped has ended).
bool process_alive(std::uint32_t pid);
// True when the process's executable is a Java runtime (a program named "java" or "javaw").
bool process_is_java(std::uint32_t pid);
// This process's id.
std::uint32_t current_pid();
// The running program file, canonical; empty when it cannot be determined.
std::optional<std::filesystem::path> current_exe_path();

}  // namespace quorvane::platform
