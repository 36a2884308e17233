/*
 * Compares the SHA-512 of the installed and the running launcher with the digest in a version
 * manifest. The installed file's digest is kept in one mutex-guarded slot, reused while path and
 * file identity stay the same, so repeated checks cost a stat instead of a full read.
 */
#include "self_update/exe_digest.hpp"

#include <sys/stat.h>

#include <mutex>

#include "common/digest.hpp"
#include "config/data_dir.hpp"
#include "platform/launcher_identity.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;

std::optional<std::uint64_t> running_exe_size() {
    auto path = running_exe_path();
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec) return std::nullopt;
    return size;
}

std::optional<fs::path> running_exe_path() {
    return platform::current_exe_path();
}

fs::path installed_exe_path() {
    return config::launcher_data_dir() / platform::launcher_executable_name();
}

namespace {

// A replaced file normally shows a new inode, and one rewritten in place a new size or
// modification time; a difference in one field is enough to discard the cached digest.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 5 s and 7 ns give 5000000007.
    return FileIdentity{
        st.st_dev, st.st_ino, st.st_size,
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct CachedDigest {
    fs::path path;
    FileIdentity identity;
    std::string digest;
};

std::mutex cache_mutex;
std::optional<CachedDigest> installed_cache;

}  // namespace

std::optional<std::string> installed_exe_sha512(const fs::path& path) {
    const auto before = identity_of(path);
    if (!before) return std::nullopt;
    {
        // The lock is not held while hashing, so callers that miss together each read the file and
        // the last one to finish fills the slot.
        std::lock_guard lock(cache_mutex);
        if (installed_cache && installed_cache->path == path &&
            installed_cache->identity == *before) {
            return installed_cache->digest;
        }
    }
    auto digest = file_sha512_base64(path);
    if (!digest) return std::nullopt;
    // Kept only when the file did not change while it was read.
    if (const auto after = identity_of(path); after && *after == *before) {
        std::lock_guard lock(cache_mutex);
        installed_cache = CachedDigest{path, *before, *digest};
    }
    return digest;
}

bool installed_exe_matches(const RemoteVersion& manifest) {
    if (!manifest.exe_sha512) return false;
    auto digest = installed_exe_sha512(installed_exe_path());
    return digest && *digest == *manifest.exe_sha512;
}

// Not the inverse of a match: a manifest without a digest, or a running program whose digest is
// unavailable, also gives false.
bool running_exe_differs(const RemoteVersion& manifest) {
    if (!manifest.exe_sha512) return false;
    auto digest = platform::running_executable_sha512();
    return digest && *digest != *manifest.exe_sha512;
}

ExeFacts current_exe_facts(const RemoteVersion& manifest) {
    return {platform::running_executable_sha512(), installed_exe_matches(manifest)};
}

}  // namespace quorvane::self_update
