#pragma once
// The program's entry: the process mode, then the windowed application's start-up.
#include <functional>
#include <memory>

#include "shell/embedded_files.hpp"

namespace quorvane::shell {
class ShellApp;
class WindowObserver;
}

namespace quorvane::app {

// Makes the observer of the window once the application is built (the test build's page driver).
using ObserverFactory = std::function<std::unique_ptr<shell::WindowObserver>(shell::ShellApp&)>;

// Decides the process mode and runs it; answers the process's exit code.
int launcher_entry(int argc, char** argv, shell::EmbeddedFileSet page_files,
                   ObserverFactory make_observer = {});

// The windowed application's start-up and event loop. Ends the process.
[[noreturn]] void run(shell::EmbeddedFileSet page_files, ObserverFactory make_observer = {});

}  // namespace quorvane::app
