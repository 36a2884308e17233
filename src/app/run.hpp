#pragma once
// The program's entry: the process mode, then the windowed application's start-up.
#include "shell/embedded_files.hpp"

namespace quorvane::app {

// Decides the process mode and runs it; answers the process's exit code.
int launcher_entry(int argc, char** argv, shell::EmbeddedFileSet page_files);

// The windowed application's start-up and event loop. Ends the process.
[[noreturn]] void run(shell::EmbeddedFileSet page_files);

}  // namespace quorvane::app
