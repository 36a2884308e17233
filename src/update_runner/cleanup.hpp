#pragma once
// Start-up clean-up of left-overs in the launcher's temporary folder.
#include <chrono>
#include <filesystem>
#include <optional>

namespace quorvane::update_runner {

inline constexpr std::chrono::seconds stale_installer_age{604800};

// Removes folders named "quorvane-extract*" or "quorvane-test-extract*" (except one holding the
// running program, which is logged and kept) and the installer download (verified or still
// arriving) once it has not been written for more than seven days. Never fails; links are never
// followed.
void cleanup_stale_temp(const std::filesystem::path& temp_dir,
                        const std::optional<std::filesystem::path>& running_exe,
                        std::chrono::system_clock::time_point now);

// The same for this launcher: its private temporary folder and program file.
void cleanup_stale_temp();

}  // namespace quorvane::update_runner
