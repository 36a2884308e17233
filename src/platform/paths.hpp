#pragma once
// Platform-specific names and folders of the launcher's local state.
#include <filesystem>
#include <string_view>

namespace quorvane::platform {

// The per-user folder that holds the data directory (and the old layout's folders).
std::filesystem::path local_data_base();
// File name of the installed launcher executable.
std::string_view launcher_executable_name();

}  // namespace quorvane::platform
