#pragma once
// Free space of the volume that holds a path.
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "common/result.hpp"

namespace quorvane::platform {

// Bytes available to this user on the volume holding `path`.
Result<std::uint64_t, std::error_code> free_disk_bytes(const std::filesystem::path& path);

}  // namespace quorvane::platform
