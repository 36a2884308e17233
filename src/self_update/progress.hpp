#pragma once
// Payload of "launcher-update-progress" and the sink the command layer binds to the event.
#include <functional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace quorvane::self_update {

struct LauncherUpdateProgress {
    std::string phase;  // "check", "download", "validate" or "install"
    double percent = 0;
    std::string message;
};

// Delivers one progress record to the update screen; a failed delivery is dropped by the sink.
using ProgressSink = std::function<void(const LauncherUpdateProgress&)>;

inline void emit_update_progress(const ProgressSink& sink, std::string_view phase, double percent,
                                 std::string_view message) {
    if (sink) sink(LauncherUpdateProgress{std::string(phase), percent, std::string(message)});
}

}  // namespace quorvane::self_update

namespace quorvane::json {

template <>
struct RecordTraits<self_update::LauncherUpdateProgress> {
    using P = self_update::LauncherUpdateProgress;
    static constexpr std::string_view name = "LauncherUpdateProgress";
    static constexpr auto fields = std::make_tuple(
        field("phase", &P::phase), field("percent", &P::percent), field("message", &P::message));
};

}  // namespace quorvane::json
