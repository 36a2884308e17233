#pragma once
// Folders read and pruned by the entries on disk, by their names on disk, never through a
// symbolic link: what a sync saw in a folder is what it may remove later, and nothing else.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "common/result.hpp"

namespace quorvane::platform {

enum class EntryKind { file, folder, link, other };

// One entry as a listing saw it: its kind, its size (regular files) and which entry it is.
struct EntryStamp {
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const EntryStamp&) const = default;
};

struct FolderEntry {
    std::string name;  // byte for byte as on disk, whatever its encoding
    EntryStamp stamp;
};

// The entries of a folder ("." and ".." left out), none of them followed. The folder itself may
// be reached through a link (a client moved to another disk) when `follow_folder` is set.
Result<std::vector<FolderEntry>, std::error_code> list_folder(const std::filesystem::path& folder,
                                                              bool follow_folder);

// The entry at `names` below `root`, reached without passing through a link (the root itself
// may be one); none when it is missing or something on the way is not a real folder.
std::optional<EntryStamp> find_entry_below(const std::filesystem::path& root,
                                           std::span<const std::string> names);

enum class RemoveOutcome {
    removed,
    changed,  // missing, reached only through a link, or another entry than the one seen
    failed,   // the entry was there but could not be removed whole
};

// Removes the entry at `names` below `root` when it is still the one `seen` describes (same
// kind and identity): a folder with all it holds, a link as the link alone. Nothing is reached
// through a link, on the way or inside a folder.
RemoveOutcome remove_seen_entry(const std::filesystem::path& root,
                                std::span<const std::string> names, const EntryStamp& seen);

}  // namespace quorvane::platform
