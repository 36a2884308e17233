/*
 * Derives the memory bounds from the machine's physical memory and clamps requested sizes to them.
 * memory_limits_for does the arithmetic on a given size; the functions that take no limits query
 * the machine on each call.
 */
#include "config/memory_limits.hpp"

#include <algorithm>

#include "platform/memory.hpp"

namespace quorvane::config {

MemoryLimits memory_limits_for(std::optional<std::uint64_t> total_bytes) {
    if (!total_bytes) return {8, 6, 6};
    // Whole MiB, then whole GiB rounded half up.
    std::uint64_t mib = *total_bytes / (1024 * 1024);
    // Adding half a GiB rounds to the nearest: 16000 MiB gives 16512 / 1024 = 16.
    std::uint64_t gb64 = (mib + 512) / 1024;
    auto total = static_cast<std::uint32_t>(std::min<std::uint64_t>(gb64, UINT32_MAX));
    if (total == 0) total = 1;
    if (total <= 8) {
        // Leaves 2 GB to the rest of the system but does not go below 2: a total of 8 gives 6, and
        // 3 gives 2.
        std::uint32_t v = total > 4 ? total - 2 : 2;
        return {total, v, v};
    }
    std::uint32_t k = total <= 16 ? total - 3 : total - 4;
    std::uint32_t recommended_cap = total <= 16 ? 8 : 10;
    // A total of 16 gives a maximum of 13 and recommends 8; a total of 32 gives 16 and 10.
    return {total, std::min<std::uint32_t>(k, 16), std::min(k, recommended_cap)};
}

MemoryLimits memory_limits() {
    return memory_limits_for(platform::physical_memory_bytes());
}

std::uint32_t clamp_ram_gb(std::uint32_t ram_gb, const MemoryLimits& limits) {
    if (ram_gb < 2) return 2;
    return std::min(ram_gb, limits.max_gb);
}

std::uint32_t clamp_ram_gb(std::uint32_t ram_gb) {
    return clamp_ram_gb(ram_gb, memory_limits());
}

std::uint32_t clamp_ram_mb(std::uint32_t ram_mb) {
    // std::clamp needs its lower bound not to exceed the upper one, which the floor of 2 GiB
    // ensures.
    const std::uint32_t max_mb = std::max<std::uint32_t>(memory_limits().max_gb, 2) * 1024;
    return std::clamp<std::uint32_t>(ram_mb, 2048, max_mb);
}

}  // namespace quorvane::config
