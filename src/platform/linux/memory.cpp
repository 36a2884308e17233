#include "platform/memory.hpp"

#include <sys/sysinfo.h>

namespace quorvane::platform {

std::optional<std::uint64_t> physical_memory_bytes() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace quorvane::platform
