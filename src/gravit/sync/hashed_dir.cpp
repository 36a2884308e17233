#include "gravit/sync/hashed_dir.hpp"

namespace quorvane::gravit {

namespace {

// Digests that differ for sure: both known, of one length, with other bytes. A digest missing on
// either side, or of another length, does not tell the files apart.
bool digests_differ(const HashedEntry& a, const HashedEntry& b) {
    return a.digest && b.digest && a.digest->size() == b.digest->size() && *a.digest != *b.digest;
}

HashedEntry file_copy(const HashedEntry& e) {
    HashedEntry copy = HashedEntry::file(e.size, e.digest);
    copy.seen = e.seen;
    return copy;
}

std::string join_path(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "/" + name;
}

void flatten_files_into(const HashedMap& map, const std::string& prefix,
                        std::vector<DownloadItem>& out) {
    for (const auto& [name, entry] : map) {
        std::string path = join_path(prefix, name);
        if (entry.is_dir())
            flatten_files_into(entry.map, path, out);
        else
            out.push_back(DownloadItem{std::move(path), entry.size, entry.digest});
    }
}

void flatten_paths_into(const HashedMap& map, const std::string& prefix,
                        std::vector<std::string>& out) {
    for (const auto& [name, entry] : map) {
        std::string path = join_path(prefix, name);
        if (entry.is_dir()) flatten_paths_into(entry.map, path, out);
        out.push_back(std::move(path));
    }
}

void insert_into(HashedMap& map, const TreePath& names, std::size_t at, std::uint64_t size,
                 std::optional<std::string>& digest) {
    if (at + 1 == names.size()) {
        map.insert_or_assign(names[at], HashedEntry::file(size, std::move(digest)));
        return;
    }
    auto [it, added] = map.try_emplace(names[at], HashedEntry::dir());
    if (it->second.is_dir()) insert_into(it->second.map, names, at + 1, size, digest);
}

}  // namespace

HashedDir diff_side(const HashedMap& self, const HashedMap& other, const AcceptPath& accept,
                    const TreePath& path, bool mismatch_mode) {
    HashedDir result;
    TreePath here = path;
    here.emplace_back();
    for (const auto& [name, entry] : self) {
        here.back() = name;
        const bool accepted = accept(here);
        auto found = other.find(name);
        const HashedEntry* counterpart = found == other.end() ? nullptr : &found->second;

        if (entry.is_dir()) {
            if (counterpart && counterpart->is_dir()) {
                if (!mismatch_mode && !accepted) continue;
                HashedDir sub = diff_side(entry.map, counterpart->map, accept, here, mismatch_mode);
                if (sub.map.empty()) continue;
                HashedEntry part = HashedEntry::dir(std::move(sub.map));
                part.partial = true;
                result.map.emplace(name, std::move(part));
            } else if (accepted) {
                result.map.emplace(name, entry);
            }
            continue;
        }

        bool add = false;
        if (counterpart && counterpart->is_file()) {
            if (counterpart->size == entry.size) {
                add = mismatch_mode && accepted && digests_differ(entry, *counterpart);
            } else {
                add = mismatch_mode && accepted;
            }
        } else if (accepted) {
            add = true;
        } else {
            // Rejected paths are never overwritten, but a file missing altogether is fetched.
            add = !counterpart && mismatch_mode;
        }
        if (add) result.map.emplace(name, file_copy(entry));
    }
    return result;
}

TreeDiff diff_hashed_dirs(const HashedDir& remote, const HashedDir& local,
                          const AcceptPath& accept) {
    return TreeDiff{diff_side(remote.map, local.map, accept, {}, true),
                    diff_side(local.map, remote.map, accept, {}, false)};
}

TreePath split_tree_path(std::string_view path) {
    TreePath names;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        names.emplace_back(
            path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return names;
        start = slash + 1;
    }
}

std::string join_tree_path(const TreePath& names) {
    std::string out;
    for (const auto& name : names) out = join_path(out, name);
    return out;
}

std::vector<DownloadItem> flatten_files(const HashedDir& tree, const std::string& prefix) {
    std::vector<DownloadItem> out;
    flatten_files_into(tree.map, prefix, out);
    return out;
}

std::vector<std::string> flatten_paths(const HashedDir& tree, const std::string& prefix) {
    std::vector<std::string> out;
    flatten_paths_into(tree.map, prefix, out);
    return out;
}

void insert_file_entry(HashedDir& tree, const TreePath& names, std::uint64_t size,
                       std::optional<std::string> digest) {
    if (names.empty()) return;
    insert_into(tree.map, names, 0, size, digest);
}

}  // namespace quorvane::gravit
