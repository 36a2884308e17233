#include "platform/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvane::platform {

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// A descriptor closed with its owner.
class OpenFd {
public:
    explicit OpenFd(int fd = -1) : fd_(fd) {}
    OpenFd(OpenFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFd& operator=(OpenFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~OpenFd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int fd_;
};

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryStamp stamp_of(const struct stat& st) {
    EntryStamp s;
    s.kind = S_ISREG(st.st_mode)   ? EntryKind::file
             : S_ISDIR(st.st_mode) ? EntryKind::folder
             : S_ISLNK(st.st_mode) ? EntryKind::link
                                   : EntryKind::other;
    s.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

// The folder `names` leads to below `root`, every step a real folder (O_NOFOLLOW).
OpenFd open_folder_below(const std::filesystem::path& root, std::span<const std::string> names) {
    OpenFd fd(::open(root.c_str(), folder_flags));
    for (const auto& name : names) {
        if (!fd) break;
        fd = OpenFd(::openat(fd.get(), name.c_str(), folder_flags | O_NOFOLLOW));
    }
    return fd;
}

bool is_dot_name(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Empties the folder open as `fd` and closes it; links inside go as links. False when anything
// stays.
bool empty_folder(OpenFd fd) {
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) return false;
    const int dir_fd = fd.release();
    bool whole = true;
    while (dirent* entry = ::readdir(dir)) {
        if (is_dot_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            OpenFd sub(::openat(dir_fd, entry->d_name, folder_flags | O_NOFOLLOW));
            if (!sub || !empty_folder(std::move(sub)) ||
                ::unlinkat(dir_fd, entry->d_name, AT_REMOVEDIR) != 0) {
                whole = false;
            }
        } else if (::unlinkat(dir_fd, entry->d_name, 0) != 0) {
            whole = false;
        }
    }
    ::closedir(dir);
    return whole;
}

}  // namespace

Result<std::vector<FolderEntry>, std::error_code> list_folder(const std::filesystem::path& folder,
                                                              bool follow_folder) {
    OpenFd fd(::open(folder.c_str(), folder_flags | (follow_folder ? 0 : O_NOFOLLOW)));
    if (!fd) return fail(last_error());
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) return fail(last_error());
    const int dir_fd = fd.release();
    std::vector<FolderEntry> out;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) break;
        if (is_dot_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Removed since the listing began: it is simply not there any more.
            if (errno == ENOENT) continue;
            const std::error_code ec = last_error();
            ::closedir(dir);
            return fail(ec);
        }
        out.push_back(FolderEntry{entry->d_name, stamp_of(st)});
    }
    const std::error_code ec = last_error();
    ::closedir(dir);
    if (ec) return fail(ec);
    return out;
}

std::optional<EntryStamp> find_entry_below(const std::filesystem::path& root,
                                           std::span<const std::string> names) {
    if (names.empty()) return std::nullopt;
    OpenFd parent = open_folder_below(root, names.first(names.size() - 1));
    if (!parent) return std::nullopt;
    struct stat st {};
    if (::fstatat(parent.get(), names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return stamp_of(st);
}

RemoveOutcome remove_seen_entry(const std::filesystem::path& root,
                                std::span<const std::string> names, const EntryStamp& seen) {
    if (names.empty()) return RemoveOutcome::changed;
    OpenFd parent = open_folder_below(root, names.first(names.size() - 1));
    if (!parent) return RemoveOutcome::changed;
    const char* name = names.back().c_str();
    struct stat st {};
    if (::fstatat(parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return RemoveOutcome::changed;
    const EntryStamp now = stamp_of(st);
    if (now.kind != seen.kind || now.device != seen.device || now.inode != seen.inode) {
        return RemoveOutcome::changed;
    }
    if (now.kind != EntryKind::folder) {
        return ::unlinkat(parent.get(), name, 0) == 0 ? RemoveOutcome::removed
                                                      : RemoveOutcome::failed;
    }
    OpenFd folder(::openat(parent.get(), name, folder_flags | O_NOFOLLOW));
    if (!folder) return RemoveOutcome::failed;
    if (!empty_folder(std::move(folder))) return RemoveOutcome::failed;
    return ::unlinkat(parent.get(), name, AT_REMOVEDIR) == 0 ? RemoveOutcome::removed
                                                             : RemoveOutcome::failed;
}

}  // namespace quorvane::platform
