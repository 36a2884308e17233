#pragma once
// The machine's memory figures and the bounds of the memory setting.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace quorvane::config {

struct MemoryLimits {
    std::uint32_t total_gb = 0;
    std::uint32_t max_gb = 0;
    std::uint32_t recommended_gb = 0;

    bool operator==(const MemoryLimits&) const = default;
};

// Figures for a machine reporting `total_bytes` of physical memory; empty means the query
// failed, which is treated as a machine with 8 GB.
MemoryLimits memory_limits_for(std::optional<std::uint64_t> total_bytes);
// Figures of this machine (one memory query per call).
MemoryLimits memory_limits();

// Below 2 becomes 2, above `max_gb` becomes `max_gb`.
std::uint32_t clamp_ram_gb(std::uint32_t ram_gb, const MemoryLimits& limits);
// The same with a fresh query of this machine.
std::uint32_t clamp_ram_gb(std::uint32_t ram_gb);
// A memory size in MiB kept within the same bounds (2 GiB to `max_gb`), for this machine.
std::uint32_t clamp_ram_mb(std::uint32_t ram_mb);

}  // namespace quorvane::config

namespace quorvane::json {

template <>
struct RecordTraits<config::MemoryLimits> {
    static constexpr std::string_view name = "MemoryLimits";
    static constexpr auto fields =
        std::make_tuple(field("total_gb", &config::MemoryLimits::total_gb),
                        field("max_gb", &config::MemoryLimits::max_gb),
                        field("recommended_gb", &config::MemoryLimits::recommended_gb));
};

}  // namespace quorvane::json
