#include "gravit/sync/local_scan.hpp"

#include "common/digest.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using platform::EntryKind;

namespace {

LsResult<void> scan_into(const fs::path& folder, bool follow_folder, bool with_digests,
                         HashedMap& out) {
    auto entries = platform::list_folder(folder, follow_folder);
    if (!entries) return fail(LaunchServerError::io(entries.error(), folder));
    for (auto& [name, stamp] : *entries) {
        if (is_hidden_name(name)) continue;
        const fs::path path = folder / name;
        HashedEntry entry;
        if (stamp.kind == EntryKind::folder) {
            entry = HashedEntry::dir();
            QV_TRY_VOID(scan_into(path, false, with_digests, entry.map));
        } else if (stamp.kind == EntryKind::file) {
            std::optional<std::string> digest;
            if (with_digests) digest = QV_TRY(sha1_file(path));
            entry = HashedEntry::file(stamp.size, std::move(digest));
        } else {
            entry = HashedEntry::file(foreign_entry_size);
        }
        entry.seen = stamp;
        out.insert_or_assign(std::move(name), std::move(entry));
    }
    return Ok{};
}

}  // namespace

LsResult<HashedDir> scan_local_dir(const fs::path& folder, bool with_digests) {
    std::error_code ec;
    // The folder itself may be reached through a link (a client moved to another disk); only
    // what lies inside it is never followed.
    const fs::file_status status = fs::status(folder, ec);
    if (ec || !fs::exists(status)) return HashedDir{};
    HashedDir tree;
    QV_TRY_VOID(scan_into(folder, true, with_digests, tree.map));
    return tree;
}

LsResult<std::string> sha1_file(const fs::path& path) {
    auto digest = digest_file(DigestKind::Sha1, path);
    if (!digest) return fail(LaunchServerError::io(digest.error(), path));
    return std::move(*digest);
}

}  // namespace quorvane::gravit
