#pragma once
// The update runner as this platform runs it: a script written by the launcher that outlives it,
// and how it is checked and started. The values are the contract between the two.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace quorvane::platform {

struct RunnerValues {
    std::filesystem::path log;          // updater.log in the data directory
    std::filesystem::path installer;    // the verified installer
    std::filesystem::path install_dir;  // the data directory
    std::filesystem::path product_exe;  // the installed launcher
    std::filesystem::path backup_exe;   // its copy taken before the installer runs
    std::uint32_t pid_to_wait = 0;      // the launcher that writes the script
    std::string expected_sha512;        // digest the installed launcher must have; may be empty
    std::filesystem::path old_exe;      // the program file of that launcher
    std::filesystem::path restart_script;
    std::string restart_text;  // content of `restart_script`
    std::filesystem::path menu_shortcut;
    std::filesystem::path desktop_shortcut;
    std::string shortcut_text;  // content of both shortcuts
};

// The script text with every value written as a literal of the script's language.
std::string update_runner_script(const RunnerValues& values);
// Parses the script without running any of it.
Result<void, std::string> validate_runner_script(const std::filesystem::path& script);
// Starts the script detached from this process (its own session, no terminal, standard streams
// on the null device) and returns once it runs on its own.
Result<void, std::string> start_update_runner(const std::filesystem::path& script);

// A script that starts the installed launcher with "--post-update" from its folder.
std::string restart_script_text(const std::filesystem::path& product_exe,
                                const std::filesystem::path& install_dir);

// One argument as a POSIX sh single-quoted literal: any byte stays literal.
std::string sh_quote(std::string_view value);

}  // namespace quorvane::platform
