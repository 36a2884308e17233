#pragma once
// Questions about processes by id, and about this process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace quorvane::platform {

// True while the process exists and has not ended (a zombie that nobody reaped has ended).
bool process_alive(std::uint32_t pid);
// True when the process's executable is a Java runtime (a program named "java" or "javaw").
bool process_is_java(std::uint32_t pid);
// True while the process runs the very program file this process runs: another start of the
// launcher, whatever path it was started by.
bool process_runs_this_program(std::uint32_t pid);
// The process's command line, the program path first; empty when it cannot be read.
std::vector<std::string> process_command_line(std::uint32_t pid);
// The file the process runs; none when it has ended or the system hides it (another user's).
std::optional<std::filesystem::path> process_exe(std::uint32_t pid);
// This process's id.
std::uint32_t current_pid();
// The running program file, canonical; empty when it cannot be determined.
std::optional<std::filesystem::path> current_exe_path();
// The same, with the system's text of why it cannot be determined.
Result<std::filesystem::path, std::string> locate_current_exe();

// Starts `program` with `args` (after the program path) in a session of its own, so detached
// that it is never this process's child and leaves no zombie behind; standard input and output
// go to the null device, the working folder and the environment are inherited. Answers the new
// process's id, or the system's error text.
Result<std::uint32_t, std::string> spawn_detached(const std::filesystem::path& program,
                                                  const std::vector<std::string>& args);

}  // namespace quorvane::platform
