#pragma once
// Local entries the server's tree does not have: removed after a sync, moved out of the way of a
// download, and spared in a client folder when they are the player's own. A removal acts only on
// the entry the scan recorded: the same entry, of the same kind, once, by its name on disk and
// never through a link.
#include <filesystem>
#include <string_view>
#include <vector>

#include "gravit/download/download_item.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Removes every entry of `extra` under `folder` that is still the one the scan saw, deepest paths
// first; a folder goes with all it holds, a symbolic link as the link alone. An entry without a
// scan's record, or replaced since, stays. Failures are skipped; never fails.
void remove_orphans(const std::filesystem::path& folder, const HashedDir& extra);

// The player's own files and folders in a client folder (worlds, screenshots, settings, server
// list, key bindings, logs and crash reports, resource and shader packs): no sync removes them
// unless the server's tree lists them.
bool is_player_name(std::string_view name);

// Which of a folder's extra entries a sync may remove.
enum class OrphanRule {
    // The asset and Java folders hold nothing of the player's: every extra entry goes.
    every_extra,
    // A client folder: never an entry on a path through one of the player's own files or
    // folders (worlds, screenshots, settings, server list, key bindings, logs and crash
    // reports, resource and shader packs), whatever filter governs it. The server's tree never
    // lists an extra entry, so a path it lists is the server's and is replaced as usual.
    client,
    // A full client sync (the full filter governs every visible path): as `client`, and only
    // under first path components the server's tree also has, so the server's folders are
    // cleaned while loose files and folders it does not know stay.
    full_client,
};

// The part of `extra` that `rule` lets a sync remove. Under every rule a link the player made
// stays unless the server's tree has an entry at its path.
HashedDir removable_extra(HashedDir extra, const HashedDir& server, OrphanRule rule);

// Adds to `extra` what interrupted downloads left anywhere in the scanned folder `local`, the
// player's own paths excepted under the client rules.
void add_download_leftovers(HashedDir& extra, const HashedDir& local, OrphanRule rule);

// Makes sure no download writes through something other than a folder: each item's parent
// components under `folder` must be real folders (never symbolic links) and its own path must
// not be a folder. Such an entry listed in `extra` (it is due for removal anyway) is removed now
// and leaves `extra`; any other fails the sync before a byte is written.
LsResult<void> clear_download_paths(const std::filesystem::path& folder,
                                    const std::vector<DownloadItem>& items, HashedDir& extra);

}  // namespace quorvane::gravit
