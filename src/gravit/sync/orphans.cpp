#include "gravit/sync/orphans.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "gravit/gravit_log.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

// The player's own files and folders in a client folder; no sync removes them unless the
// server's tree lists them. The game keeps its settings in "options.txt" and mods add their own
// "options<name>.txt" beside it.
constexpr std::array<std::string_view, 10> player_names = {
    "saves", "screenshots",   "servers.dat",   "servers.dat_old", "quorvane_keybinds.json",
    "logs",  "crash-reports", "resourcepacks", "shaderpacks",     "schematics"};

bool is_player_name(std::string_view name) {
    if (name.starts_with("options") && name.ends_with(".txt")) return true;
    return std::find(player_names.begin(), player_names.end(), name) != player_names.end();
}

// The entry without the player's files below it; a folder that loses some of its entries is
// no longer removed as a whole. None when nothing of it may go.
std::optional<HashedEntry> spare(const std::string& name, const HashedEntry& entry) {
    if (is_player_name(name)) return std::nullopt;
    if (entry.is_file()) return entry;
    HashedEntry out = HashedEntry::dir({}, entry.flag);
    out.partial = entry.partial;
    for (const auto& [child_name, child] : entry.map) {
        auto kept = spare(child_name, child);
        if (!kept || (kept->partial && !child.partial)) out.partial = true;
        if (kept) out.map.emplace(child_name, std::move(*kept));
    }
    if (out.partial && out.map.empty()) return std::nullopt;
    return out;
}

// The paths remove_orphans acts on: every file, and every folder that is extra as a whole.
void removable_paths(const HashedMap& map, const std::string& prefix,
                     std::vector<std::string>& out) {
    for (const auto& [name, entry] : map) {
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (entry.is_dir()) {
            removable_paths(entry.map, path, out);
            if (entry.partial) continue;
        }
        out.push_back(std::move(path));
    }
}

// Removes one entry without following a link. True when a file (or link) was removed.
bool remove_entry(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
        fs::remove_all(target, ec);
        return false;
    }
    return fs::remove(target, ec);
}

const HashedEntry* find_entry(const HashedDir& tree, const std::vector<std::string_view>& names,
                              std::size_t count) {
    const HashedMap* map = &tree.map;
    const HashedEntry* found = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (!map) return nullptr;
        auto it = map->find(std::string(names[i]));
        if (it == map->end()) return nullptr;
        found = &it->second;
        map = found->is_dir() ? &found->map : nullptr;
    }
    return found;
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        names.push_back(path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return names;
        start = slash + 1;
    }
}

LaunchServerError blocked(const std::string& item, const std::string& by) {
    return LaunchServerError::io(fmt::format(
        "cannot write {}: {} is in the way and is not the server's to replace", item, by));
}

}  // namespace

void remove_orphans(const fs::path& folder, const HashedDir& extra) {
    std::vector<std::string> paths;
    removable_paths(extra.map, {}, paths);
    std::stable_sort(paths.begin(), paths.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    if (paths.empty()) return;
    gravit_log(fmt::format("removing {} orphan local file(s)/dir(s) under {}", paths.size(),
                           folder.string()));
    for (const auto& path : paths) {
        if (remove_entry(folder / path)) gravit_log(fmt::format("deleted orphan {}", path));
    }
}

namespace {

// What an interrupted download of a server file leaves beside it ("<name>.part-XXXXXX").
bool is_download_leftover(std::string_view name, const HashedMap& server) {
    const std::size_t mark = name.rfind(".part-");
    return mark != std::string_view::npos && server.contains(std::string(name.substr(0, mark)));
}

}  // namespace

HashedDir removable_extra(HashedDir extra, const HashedDir& server, OrphanRule rule) {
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

LsResult<void> clear_download_paths(const fs::path& folder, const std::vector<DownloadItem>& items,
                                    const HashedDir& extra) {
    std::set<std::string, std::less<>> folders_seen;
    for (const auto& item : items) {
        const auto names = split_path(item.path);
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
            const HashedEntry* listed = find_entry(extra, names, i + 1);
            if (!listed || listed->partial) return fail(blocked(item.path, rel));
            if (remove_entry(folder / rel)) gravit_log(fmt::format("deleted orphan {}", rel));
            break;
        }
    }
    return Ok{};
}

}  // namespace quorvane::gravit
