#include "gravit/sync/orphans.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "common/staged_file.hpp"
#include "common/text.hpp"
#include "gravit/gravit_log.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using platform::EntryKind;

namespace {

// The game keeps its settings in "options.txt" and mods add their own "options<name>.txt" beside
// it.
constexpr std::array<std::string_view, 10> player_names = {
    "saves", "screenshots",   "servers.dat",   "servers.dat_old", "quorvane_keybinds.json",
    "logs",  "crash-reports", "resourcepacks", "shaderpacks",     "schematics"};

bool seen_as(const HashedEntry& entry, EntryKind kind) {
    return entry.seen && entry.seen->kind == kind;
}

// The entry without the player's files below it; a folder that loses some of its entries is
// no longer removed as a whole. None when nothing of it may go.
std::optional<HashedEntry> spare(const std::string& name, const HashedEntry& entry) {
    if (is_player_name(name)) return std::nullopt;
    if (entry.is_file()) return entry;
    HashedEntry out = entry;
    out.map.clear();
    for (const auto& [child_name, child] : entry.map) {
        auto kept = spare(child_name, child);
        if (!kept || (kept->partial && !child.partial)) out.partial = true;
        if (kept) out.map.emplace(child_name, std::move(*kept));
    }
    if (out.partial && out.map.empty()) return std::nullopt;
    return out;
}

// Drops the links at paths the server's tree has no entry for; a folder that loses an entry is
// no longer removed whole. True when anything was dropped.
bool drop_unneeded_links(HashedMap& extra, const HashedMap* server) {
    bool dropped = false;
    for (auto it = extra.begin(); it != extra.end();) {
        const HashedEntry* counterpart = nullptr;
        if (server) {
            auto found = server->find(it->first);
            if (found != server->end()) counterpart = &found->second;
        }
        HashedEntry& entry = it->second;
        if (seen_as(entry, EntryKind::link) && !counterpart) {
            it = extra.erase(it);
            dropped = true;
            continue;
        }
        const HashedMap* below = counterpart && counterpart->is_dir() ? &counterpart->map : nullptr;
        if (entry.is_dir() && drop_unneeded_links(entry.map, below)) {
            entry.partial = true;
            dropped = true;
            if (entry.map.empty()) {
                it = extra.erase(it);
                continue;
            }
        }
        ++it;
    }
    return dropped;
}

struct Removal {
    TreePath names;
    platform::EntryStamp seen;
};

// What remove_orphans acts on: every file, and every folder that is extra as a whole.
void removable_entries(const HashedMap& map, TreePath& at, std::vector<Removal>& out) {
    for (const auto& [name, entry] : map) {
        at.push_back(name);
        if (entry.is_dir()) removable_entries(entry.map, at, out);
        if (entry.seen && !(entry.is_dir() && entry.partial)) out.push_back({at, *entry.seen});
        at.pop_back();
    }
}

bool remove_seen(const fs::path& folder, const TreePath& names, const platform::EntryStamp& seen) {
    if (platform::remove_seen_entry(folder, names, seen) != platform::RemoveOutcome::removed) {
        return false;
    }
    gravit_log(fmt::format("deleted orphan {}", lossy_utf8(join_tree_path(names))));
    return true;
}

// The entry of `tree` at the first `count` names, with the map holding it.
std::pair<HashedMap*, HashedMap::iterator> find_in(HashedDir& tree, const TreePath& names,
                                                   std::size_t count) {
    HashedMap* map = &tree.map;
    for (std::size_t i = 0; i < count; ++i) {
        auto it = map->find(names[i]);
        if (it == map->end()) return {nullptr, {}};
        if (i + 1 == count) return {map, it};
        if (!it->second.is_dir()) return {nullptr, {}};
        map = &it->second.map;
    }
    return {nullptr, {}};
}

LaunchServerError blocked(const std::string& item, const std::string& by) {
    return LaunchServerError::io(fmt::format(
        "cannot write {}: {} is in the way and is not the server's to replace", item, by));
}

// What an interrupted download of a server file leaves beside it ("<name>.part-XXXXXX").
bool is_download_leftover(std::string_view name, const HashedMap& server) {
    const std::size_t mark = name.rfind(".part-");
    return mark != std::string_view::npos && server.contains(std::string(name.substr(0, mark)));
}

void collect_leftovers(const HashedMap& local, HashedMap& extra, bool spare_player) {
    for (const auto& [name, entry] : local) {
        if (spare_player && is_player_name(name)) continue;
        auto listed = extra.find(name);
        if (entry.is_dir()) {
            // A folder extra as a whole goes with its leftovers already.
            if (listed != extra.end() && !listed->second.partial) continue;
            HashedEntry found = HashedEntry::dir();
            found.partial = true;
            collect_leftovers(entry.map, listed != extra.end() ? listed->second.map : found.map,
                              spare_player);
            if (listed == extra.end() && !found.map.empty()) extra.emplace(name, std::move(found));
        } else if (seen_as(entry, EntryKind::file) && is_staged_file_name(name) &&
                   listed == extra.end()) {
            extra.emplace(name, entry);
        }
    }
}

}  // namespace

void remove_orphans(const fs::path& folder, const HashedDir& extra) {
    std::vector<Removal> entries;
    TreePath at;
    removable_entries(extra.map, at, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.names.size() > b.names.size(); });
    if (entries.empty()) return;
    gravit_log(fmt::format("removing {} orphan local file(s)/dir(s) under {}", entries.size(),
                           folder.string()));
    for (const auto& [names, seen] : entries) remove_seen(folder, names, seen);
}

bool is_player_name(std::string_view name) {
    if (name.starts_with("options") && name.ends_with(".txt")) return true;
    return std::find(player_names.begin(), player_names.end(), name) != player_names.end();
}

HashedDir removable_extra(HashedDir extra, const HashedDir& server, OrphanRule rule) {
    drop_unneeded_links(extra.map, &server.map);
    if (rule == OrphanRule::every_extra) return extra;
    HashedDir out;
    for (const auto& [name, entry] : extra.map) {
        if (rule == OrphanRule::full_client && !server.map.contains(name) &&
            !is_download_leftover(name, server.map)) {
            continue;
        }
        if (auto kept = spare(name, entry)) out.map.emplace(name, std::move(*kept));
    }
    return out;
}

void add_download_leftovers(HashedDir& extra, const HashedDir& local, OrphanRule rule) {
    collect_leftovers(local.map, extra.map, rule != OrphanRule::every_extra);
}

LsResult<void> clear_download_paths(const fs::path& folder, const std::vector<DownloadItem>& items,
                                    HashedDir& extra) {
    std::set<std::string, std::less<>> folders_seen;
    for (const auto& item : items) {
        const TreePath names = split_tree_path(item.path);
        std::string rel;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) rel.push_back('/');
            rel.append(names[i]);
            const bool last = i + 1 == names.size();
            if (!last && folders_seen.contains(rel)) continue;
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(folder / rel, ec);
            if (ec || !fs::exists(status)) break;
            if (!last && fs::is_directory(status)) {
                folders_seen.insert(rel);
                continue;
            }
            if (last && !fs::is_directory(status)) break;
            auto [map, listed] = find_in(extra, names, i + 1);
            if (!map || listed->second.partial || !listed->second.seen) {
                return fail(blocked(item.path, rel));
            }
            const TreePath in_the_way(names.begin(), names.begin() + static_cast<long>(i) + 1);
            if (!remove_seen(folder, in_the_way, *listed->second.seen)) {
                return fail(blocked(item.path, rel));
            }
            // Gone now: the clean-up after the downloads must not meet it again.
            map->erase(listed);
            break;
        }
    }
    return Ok{};
}

}  // namespace quorvane::gravit
