#include "gravit/sync/placed_files.hpp"

#include <fmt/format.h>

#include "gravit/sync/hashed_dir.hpp"
#include "platform/folder_entries.hpp"

namespace quorvane::gravit {

LsResult<void> require_placed_files(const std::filesystem::path& folder, std::string_view dir_name,
                                    const std::vector<DownloadItem>& expected) {
    for (const auto& item : expected) {
        const auto found = platform::find_entry_below(folder, split_tree_path(item.path));
        if (found && found->kind == platform::EntryKind::file) continue;
        return fail(LaunchServerError::io(
            fmt::format("the sync of {} did not complete: {} {}", dir_name, item.path,
                        found ? "is not a regular file" : "is missing")));
    }
    return Ok{};
}

}  // namespace quorvane::gravit
