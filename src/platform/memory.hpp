#pragma once
#include <cstdint>
#include <optional>

namespace quorvane::platform {

// Total physical memory in bytes as the operating system reports it; empty when the query fails.
std::optional<std::uint64_t> physical_memory_bytes();

}  // namespace quorvane::platform
