#include "gravit/sync/disk_check.hpp"

#include <limits>

#include <fmt/format.h>

#include "platform/disk_space.hpp"

namespace quorvane::gravit {

LsResult<void> check_disk_space(const std::filesystem::path& data_dir, std::uint64_t bytes,
                                bool skip) {
    if (skip || bytes < disk_check_threshold) return Ok{};
    auto free = platform::free_disk_bytes(data_dir);
    if (!free) return fail(LaunchServerError::io(free.error()));
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t wanted = bytes > max - disk_check_margin ? max : bytes + disk_check_margin;
    if (*free < wanted) {
        return fail(LaunchServerError::launch(
            fmt::format("DISK_SPACE_INSUFFICIENT|free={}|needed={}", *free, bytes)));
    }
    return Ok{};
}

}  // namespace quorvane::gravit
