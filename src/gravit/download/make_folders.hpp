#pragma once
// Making the folders files are fetched into.
#include <filesystem>
#include <system_error>

#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Makes `folder` and the folders on its way. On failure the error names what the player has to
// put right: the first part of the path that is there but no folder (a file, a dangling link),
// else the deepest folder it reached, which shut the rest out (it cannot be entered or
// written), never a folder below that one.
LsResult<void> make_folders(const std::filesystem::path& folder);

// The error of a file that could not be created in its folder: named like a failure of
// make_folders for that folder, so a folder that shuts it out is named rather than the file.
LaunchServerError file_not_made(const std::error_code& ec, const std::filesystem::path& file);

}  // namespace quorvane::gravit
