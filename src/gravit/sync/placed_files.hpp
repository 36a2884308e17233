#pragma once
// The last word of a sync stage: every file the server lists for it is in place, a regular file
// reached through real folders. A stage that ends otherwise has failed, whatever its downloads
// and removals reported.
#include <filesystem>
#include <string_view>
#include <vector>

#include "gravit/download/download_item.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

LsResult<void> require_placed_files(const std::filesystem::path& folder, std::string_view dir_name,
                                    const std::vector<DownloadItem>& expected);

}  // namespace quorvane::gravit
