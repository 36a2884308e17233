#include "gravit/sync/local_scan.hpp"

#include "common/digest.hpp"
#include "common/text.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

LsResult<void> scan_into(const fs::path& folder, bool with_digests, HashedMap& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return fail(LaunchServerError::io(ec));
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = lossy_utf8(entry.path().filename().native());
        if (is_hidden_name(name)) continue;
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) return fail(LaunchServerError::io(ec));
        if (fs::is_directory(status)) {
            HashedEntry sub = HashedEntry::dir();
            QV_TRY_VOID(scan_into(entry.path(), with_digests, sub.map));
            out.insert_or_assign(std::move(name), std::move(sub));
        } else if (fs::is_regular_file(status)) {
            const std::uint64_t size = entry.file_size(ec);
            if (ec) return fail(LaunchServerError::io(ec));
            std::optional<std::string> digest;
            if (with_digests) digest = QV_TRY(sha1_file(entry.path()));
            out.insert_or_assign(std::move(name), HashedEntry::file(size, std::move(digest)));
        } else {
            out.insert_or_assign(std::move(name), HashedEntry::file(foreign_entry_size));
        }
    }
    if (ec) return fail(LaunchServerError::io(ec));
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
    QV_TRY_VOID(scan_into(folder, with_digests, tree.map));
    return tree;
}

LsResult<std::string> sha1_file(const fs::path& path) {
    auto digest = digest_file(DigestKind::Sha1, path);
    if (!digest) return fail(LaunchServerError::io(digest.error()));
    return std::move(*digest);
}

}  // namespace quorvane::gravit
