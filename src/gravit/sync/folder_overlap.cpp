#include "gravit/sync/folder_overlap.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/safe_path.hpp"
#include "config/data_dir.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/orphans.hpp"
#include "json/reader.hpp"
#include "platform/folder_entries.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

LaunchServerError overlap(const ClientProfile& profile, std::string_view what,
                          std::string_view folder, std::string_view relation) {
    return LaunchServerError::websocket(fmt::format("Profile {}: its {} {} {}",
                                                    json::debug_quote(profile.title), what,
                                                    json::debug_quote(folder), relation));
}

// One path is the other or lies inside it.
bool nested(const TreePath& a, const TreePath& b) {
    const std::size_t n = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin());
}

// A folder the launcher only made on the way to client folders holds folders alone, or links to
// folders: client folders moved to another disk. One that is a link itself (a client moved
// away), holds a file (a client's jars, its settings, its server list) or holds anything of the
// player's (a `saves` folder, ...) may be a client's.
bool may_be_a_client(const fs::path& clients_dir, const TreePath& names) {
    const auto found = platform::find_entry_below(clients_dir, names);
    if (!found || found->kind == platform::EntryKind::file) return false;
    if (found->kind != platform::EntryKind::folder) return true;
    const fs::path folder = clients_dir / join_tree_path(names);
    auto entries = platform::list_folder(folder, false);
    if (!entries) return false;
    return std::any_of(entries->begin(), entries->end(), [&](const platform::FolderEntry& e) {
        if (is_player_name(e.name)) return true;
        if (is_hidden_name(e.name)) return false;
        if (e.stamp.kind == platform::EntryKind::link) {
            std::error_code ec;
            return !fs::is_directory(folder / e.name, ec);
        }
        return e.stamp.kind != platform::EntryKind::folder;
    });
}

}  // namespace

LsResult<void> check_asset_folder(const ClientProfile& profile, std::string_view asset_dir) {
    if (asset_dir.empty()) return Ok{};
    const std::string first = split_tree_path(asset_dir).front();
    if (!config::is_launcher_entry(first)) return Ok{};
    return fail(overlap(profile, "asset folder", asset_dir,
                        fmt::format("overlaps the launcher's own {} in its data directory",
                                    json::debug_quote(first))));
}

LsResult<void> check_client_folder(const ClientProfile& profile, std::string_view dir_name,
                                   const std::vector<ClientProfile>& published,
                                   const fs::path& clients_dir) {
    const TreePath own = split_tree_path(dir_name);
    for (const auto& other : published) {
        if (other.uuid == profile.uuid) continue;
        const std::string& other_dir = profile_folder_name(other);
        if (!is_safe_relative_path(other_dir)) continue;
        // Profiles of one client folder share the LaunchServer's one directory, the same files.
        const TreePath theirs = split_tree_path(other_dir);
        if (theirs == own || !nested(own, theirs)) continue;
        return fail(
            overlap(profile, "client folder", dir_name,
                    fmt::format("overlaps the client folder {} of profile {}",
                                json::debug_quote(other_dir), json::debug_quote(other.title))));
    }
    for (std::size_t i = 1; i < own.size(); ++i) {
        const TreePath outer(own.begin(), own.begin() + static_cast<long>(i));
        if (!may_be_a_client(clients_dir, outer)) continue;
        return fail(overlap(profile, "client folder", dir_name,
                            fmt::format("lies inside the client folder {} already on disk",
                                        json::debug_quote(join_tree_path(outer)))));
    }
    return Ok{};
}

}  // namespace quorvane::gravit
