#pragma once
// The free-space check before large downloads.
#include <cstdint>
#include <filesystem>

#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Downloads below this size are never checked.
inline constexpr std::uint64_t disk_check_threshold = 524'288'000;  // 500 MiB
// Room asked for beyond the download itself.
inline constexpr std::uint64_t disk_check_margin = 268'435'456;  // 256 MiB

// Fails with "DISK_SPACE_INSUFFICIENT|free=<bytes>|needed=<bytes>" when `bytes` plus the margin
// do not fit on the volume of `data_dir`. Nothing is checked below the threshold or when
// `skip` is set.
LsResult<void> check_disk_space(const std::filesystem::path& data_dir, std::uint64_t bytes,
                                bool skip);

}  // namespace quorvane::gravit
