#pragma once
// Payload of the "deploy-progress" event.
#include <cstdint>
#include <string>

#include "json/record.hpp"

namespace quorvane {

struct DeployProgress {
    std::string phase;
    std::string file;
    std::uint64_t current = 0;
    std::uint64_t total = 0;
    std::uint64_t speed_bps = 0;
    float percent = 0;  // 0 to 100
};

}  // namespace quorvane

namespace quorvane::json {

template <>
struct RecordTraits<DeployProgress> {
    using P = DeployProgress;
    static constexpr std::string_view name = "DeployProgress";
    static constexpr auto fields = std::make_tuple(
        field("phase", &P::phase), field("file", &P::file), field("current", &P::current),
        field("total", &P::total), field("speed_bps", &P::speed_bps), field("percent", &P::percent));
};

}  // namespace quorvane::json
