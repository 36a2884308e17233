#include "gravit/download/progress.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::gravit {

ProgressSink::ProgressSink(Fn fn, std::chrono::milliseconds interval)
    : fn_(std::move(fn)), interval_(interval) {}

void ProgressSink::send(const DeployProgress& progress) {
    if (broken_) return;
    try {
        fn_(progress);
    } catch (...) {
        broken_ = true;
    }
}

void ProgressSink::report(const DeployProgress& progress) {
    std::lock_guard lock(mutex_);
    if (progress.phase != "download") {
        if (held_) send(*std::exchange(held_, std::nullopt));
        send(progress);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    // The first report to reach the total is the one the page must not miss; later ones at
    // the total (the bytes of retried attempts) add nothing new.
    bool reaches_total = progress.current >= progress.total && !total_reached_;
    if (reaches_total || !last_sent_ || now - *last_sent_ >= interval_) {
        held_.reset();
        last_sent_ = now;
        total_reached_ = total_reached_ || progress.current >= progress.total;
        send(progress);
    } else {
        held_ = progress;
    }
}

void ProgressSink::flush() {
    std::lock_guard lock(mutex_);
    if (held_) send(*std::exchange(held_, std::nullopt));
}

DeployProgress download_progress(const std::string& file, std::uint64_t done, std::uint64_t total,
                                 std::uint64_t speed) {
    std::uint64_t t = std::max<std::uint64_t>(total, 1);
    float percent = static_cast<float>(done) / static_cast<float>(t) * 100.0f;
    return DeployProgress{
        .phase = "download",
        .file = file,
        .current = std::min(done, t),
        .total = t,
        .speed_bps = speed,
        .percent = std::min(percent, 100.0f),
    };
}

void report_download_progress(const FileProgressReporter& reporter, std::uint64_t received,
                              std::uint64_t /*length*/, std::uint64_t speed) {
    std::uint64_t previous = reporter.reported->exchange(received);
    std::uint64_t increase = received > previous ? received - previous : 0;
    std::uint64_t now = reporter.done->fetch_add(increase) + increase;
    reporter.sink->report(download_progress(reporter.file, now, reporter.total, speed));
}

DownloadProgressFn progress_callback(FileProgressReporter reporter) {
    return [reporter = std::move(reporter)](std::uint64_t received, std::uint64_t length,
                                            std::uint64_t speed) {
        report_download_progress(reporter, received, length, speed);
    };
}

std::uint64_t transfer_speed(std::uint64_t count, std::chrono::steady_clock::time_point start) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double speed = static_cast<double>(count) / std::max(seconds, 0.001);
    if (!(speed > 0)) return 0;  // negative or NaN
    if (speed >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(speed);
}

}  // namespace quorvane::gravit
