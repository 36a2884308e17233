#pragma once
// A small disk of its own over a folder (a tmpfs), to see what a full disk does; unmounted when it
// goes. Only a process allowed to mount (root) gets one: callers skip where `mount` gives none.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace quorvane::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` (whole pages) over the folder `at`, made first when missing.
    static std::unique_ptr<SmallDisk> mount(const std::filesystem::path& at, std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

private:
    explicit SmallDisk(std::filesystem::path at) : at_(std::move(at)) {}
    std::filesystem::path at_;
};

}  // namespace quorvane::test
