#include "support/small_disk.hpp"

#include <sys/mount.h>

#include <fmt/format.h>

namespace quorvane::test {

std::unique_ptr<SmallDisk> SmallDisk::mount(const std::filesystem::path& at, std::uint64_t bytes) {
    std::filesystem::create_directories(at);
    const std::string options = fmt::format("size={},mode=0755", bytes);
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return nullptr;
    }
    return std::unique_ptr<SmallDisk>(new SmallDisk(at));
}

SmallDisk::~SmallDisk() {
    // Detached, so a file a test left open never keeps its folder from going.
    ::umount2(at_.c_str(), MNT_DETACH);
}

}  // namespace quorvane::test
