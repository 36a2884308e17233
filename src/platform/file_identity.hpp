#pragma once
// Which file a path names right now, to notice a log that was replaced by a new one.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorvane::platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;  // the inode on this platform
    std::uint64_t size = 0;
    bool operator==(const FileIdentity&) const = default;
    bool same_file(const FileIdentity& other) const {
        return device == other.device && file == other.file;
    }
};

// None when the path names nothing that can be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace quorvane::platform
