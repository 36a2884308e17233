#pragma once
// The launcher's temporary folder: private to the user (mode 0700), never a shared /tmp name.
#include <filesystem>
#include <string_view>

namespace quorvane::platform {

// `$XDG_RUNTIME_DIR/quorvane` when the runtime folder exists, else "tmp" in the data directory.
// Names the folder; `ensure_private_temp_dir` creates it.
std::filesystem::path private_temp_dir(const std::filesystem::path& data_dir);
// Creates the folder with mode 0700 (and tightens an existing one); false on failure.
bool ensure_private_temp_dir(const std::filesystem::path& dir);

// Name of the installer download in the temporary folder.
std::string_view installer_download_name();

}  // namespace quorvane::platform
