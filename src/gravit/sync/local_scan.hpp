#pragma once
// The local side of a sync: a folder scanned into a tree, and the SHA-1 of a file.
#include <filesystem>
#include <limits>
#include <string>

#include "gravit/sync/hashed_dir.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// The size a scanned tree gives an entry that is neither a folder nor a regular file (a
// symbolic link, a device, a pipe): no server file has it, so such an entry never counts as a
// match and the server's copy replaces it wherever the filter lets the sync write.
inline constexpr std::uint64_t foreign_entry_size = std::numeric_limits<std::uint64_t>::max();

// The folder as a tree: sizes always, SHA-1 digests of regular files when `with_digests`, and
// each entry's stamp (`seen`). Names are the names on disk, byte for byte: one that is not valid
// UTF-8 matches no server name and is never taken for another. Hidden names are left out with
// everything below them. Symbolic links are never followed (they enter the tree as foreign
// entries); a folder that does not exist is an empty tree. Any failure to read ends the scan. A
// local name that no server tree could hold (one with a backslash) is scanned like any other: it
// is only ever an extra entry, removed where the sync removes extra entries and kept where it
// keeps them.
LsResult<HashedDir> scan_local_dir(const std::filesystem::path& folder, bool with_digests);

// The 20-byte SHA-1 of a file's content, read in pieces.
LsResult<std::string> sha1_file(const std::filesystem::path& path);

}  // namespace quorvane::gravit
