#pragma once
// Making the folders files are fetched into.
#include <filesystem>

#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Makes `folder` and the folders on its way. On failure the error names the first part of the
// path that is not a folder (a file, a dangling link, one that cannot be reached), which is what
// the player has to put right.
LsResult<void> make_folders(const std::filesystem::path& folder);

}  // namespace quorvane::gravit
