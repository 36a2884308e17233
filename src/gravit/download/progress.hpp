#pragma once
// Download progress of one sync or asset run: the mutex-guarded sink every task reports
// through, and the per-file reporter that folds parallel downloads into one byte count.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shared/deploy_progress.hpp"

namespace quorvane::gravit {

// Called with bytes received in the current attempt, the response's declared length (else the
// expected size) and the speed in bytes per second.
using DownloadProgressFn =
    std::function<void(std::uint64_t received, std::uint64_t length, std::uint64_t speed)>;

// One report at a time, under a mutex. "download" reports are thinned out to one per
// `interval` so the page sees about ten a second whatever the number of pieces and files; a
// report that reaches its total always goes out, and flush() sends the last one held back.
// Other phases go out at once, after any held-back report, so the order never changes.
class ProgressSink {
public:
    using Fn = std::function<void(const DeployProgress&)>;

    explicit ProgressSink(Fn fn,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    void report(const DeployProgress& progress);
    // Sends the report held back last, if any. Call when the downloads of a run have ended.
    void flush();

private:
    void send(const DeployProgress& progress);

    std::mutex mutex_;
    Fn fn_;
    const std::chrono::milliseconds interval_;
    std::optional<std::chrono::steady_clock::time_point> last_sent_;
    bool total_reached_ = false;
    std::optional<DeployProgress> held_;
    // A function that threw once is not called again.
    bool broken_ = false;
};

using SharedCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

struct FileProgressReporter {
    std::string file;
    SharedCounter reported = std::make_shared<std::atomic<std::uint64_t>>(0);
    SharedCounter done;
    std::shared_ptr<ProgressSink> sink;
    std::uint64_t total = 0;
};

// The "download" report of a run that has `done` of `total` bytes.
DeployProgress download_progress(const std::string& file, std::uint64_t done, std::uint64_t total,
                                 std::uint64_t speed);

// Adds the growth of this file's byte count since its previous report to the run's `done` and
// reports the run's progress. A retried attempt starts again at 0: its first report adds
// nothing and each later one its growth, so `done` never goes down.
void report_download_progress(const FileProgressReporter& reporter, std::uint64_t received,
                              std::uint64_t length, std::uint64_t speed);

// report_download_progress bound to a reporter, as the callback of download_file.
DownloadProgressFn progress_callback(FileProgressReporter reporter);

// Bytes per second: count over the seconds since `start` (at least 0.001), saturating.
std::uint64_t transfer_speed(std::uint64_t count, std::chrono::steady_clock::time_point start);

}  // namespace quorvane::gravit
