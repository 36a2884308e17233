#pragma once
// A folder as the LaunchServer lists it (and as the launcher scans it locally): a tree of named
// files with size and digest and of sub-folders. Plain values: every operation returns new trees
// or lists, except `insert_file_entry`, which fills the tree it is given.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gravit/download/download_item.hpp"
#include "platform/folder_entries.hpp"

namespace quorvane::gravit {

struct HashedEntry;
// Entry name (one path component) to entry; names compare byte for byte.
using HashedMap = std::map<std::string, HashedEntry>;

struct HashedEntry {
    enum class Kind { File, Dir };

    Kind kind = Kind::File;
    // File: size in bytes and the digest bytes, when known.
    std::uint64_t size = 0;
    std::optional<std::string> digest;
    // Carried along as the server sends it; nothing is decided by it.
    bool flag = false;
    // Dir: the folder's entries.
    HashedMap map;
    // Dir in a comparison result: a folder that both sides have, holding only the entries that
    // differ. Such a folder is never removed as a whole, only what it lists.
    bool partial = false;
    // A local entry: what the scan found on disk, so that a removal acts on that entry alone.
    // Where an entry was found is not what it is: equality leaves this out.
    std::optional<platform::EntryStamp> seen;

    static HashedEntry file(std::uint64_t size, std::optional<std::string> digest = {},
                            bool flag = false) {
        HashedEntry e;
        e.size = size;
        e.digest = std::move(digest);
        e.flag = flag;
        return e;
    }
    static HashedEntry dir(HashedMap map = {}, bool flag = false) {
        HashedEntry e;
        e.kind = Kind::Dir;
        e.map = std::move(map);
        e.flag = flag;
        return e;
    }
    bool is_file() const { return kind == Kind::File; }
    bool is_dir() const { return kind == Kind::Dir; }
    bool operator==(const HashedEntry& other) const {
        return kind == other.kind && size == other.size && digest == other.digest &&
               flag == other.flag && map == other.map && partial == other.partial;
    }
};

struct HashedDir {
    HashedMap map;
    bool operator==(const HashedDir&) const = default;
};

// A path inside a tree: the names from its root.
using TreePath = std::vector<std::string>;
// The names of a "/"-joined path, and back.
TreePath split_tree_path(std::string_view path);
std::string join_tree_path(const TreePath& names);

// Whether the sync governs a path (the update filter's test).
using AcceptPath = std::function<bool(const TreePath&)>;

// What the local side lacks or has differently (`mismatch`, from the server's tree) and what it
// has that the server does not (`extra`, from the local tree).
struct TreeDiff {
    HashedDir mismatch;
    HashedDir extra;
};

TreeDiff diff_hashed_dirs(const HashedDir& remote, const HashedDir& local,
                          const AcceptPath& accept);
// One direction of the comparison; `mismatch_mode` is true for server against local.
HashedDir diff_side(const HashedMap& self, const HashedMap& other, const AcceptPath& accept,
                    const TreePath& path, bool mismatch_mode);

// Every file of the tree, its path "/"-joined after `prefix`.
std::vector<DownloadItem> flatten_files(const HashedDir& tree, const std::string& prefix = {});
// Every entry's path, files and folders; a folder after everything below it.
std::vector<std::string> flatten_paths(const HashedDir& tree, const std::string& prefix = {});
// Puts a file at `names`, making missing folders; a file standing where a folder is needed
// stays and nothing is inserted.
void insert_file_entry(HashedDir& tree, const TreePath& names, std::uint64_t size,
                       std::optional<std::string> digest);

// True when a name is hidden: non-empty and beginning with ".".
inline bool is_hidden_name(std::string_view name) {
    return !name.empty() && name[0] == '.';
}

}  // namespace quorvane::gravit
