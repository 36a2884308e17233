#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

#include <cerrno>

namespace quorvane::platform {

Result<std::uint64_t, std::error_code> free_disk_bytes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return fail(std::error_code(errno, std::system_category()));
    }
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace quorvane::platform
