#pragma once
// Local entries the server's tree does not have: removed after a sync, moved out of the way of a
// download, and (in a full client sync) spared when they are the player's own.
#include <filesystem>
#include <vector>

#include "gravit/download/download_item.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Removes every entry of `extra` under `folder`, deepest paths first; a folder goes with all it
// holds, a symbolic link as the link alone. Failures are skipped; never fails.
void remove_orphans(const std::filesystem::path& folder, const HashedDir& extra);

// What a full client sync may remove of its `extra` tree. The full filter governs every
// visible path, so its extra tree also lists the player's own files; of those only entries
// whose first path component the server's tree also has are removed (so the server's folders
// are cleaned, while loose files and folders it does not know stay), and never an entry on a
// path through one of the player's files or folders (worlds, screenshots, settings, server
// list, key bindings, logs, resource and shader packs).
HashedDir spare_player_files(const HashedDir& extra, const HashedDir& server);

// Makes sure no download writes through something other than a folder: each item's parent
// components under `folder` must be real folders (never symbolic links) and its own path must
// not be a folder. Such an entry listed in `extra` (it is due for removal anyway) is removed
// now; any other fails the sync before a byte is written.
LsResult<void> clear_download_paths(const std::filesystem::path& folder,
                                    const std::vector<DownloadItem>& items, const HashedDir& extra);

}  // namespace quorvane::gravit
