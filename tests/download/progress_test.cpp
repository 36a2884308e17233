/*
 * Checks how byte counts become progress events, without network or files. Recorder hands out a
 * sink that appends each event it lets through to a vector, and the tests compare that vector with
 * what they fed in. An interval of zero shows the arithmetic of every report, while one of an hour
 * shows which reports go out regardless of the clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gravit/download/progress.hpp"

namespace quorvane::gravit {
namespace {

using namespace std::chrono_literals;

struct Recorder {
    std::vector<DeployProgress> events;
    // The sink keeps a pointer to this Recorder, so the Recorder must outlive it and not be moved.
    std::shared_ptr<ProgressSink> sink(std::chrono::milliseconds interval) {
        return std::make_shared<ProgressSink>(
            [this](const DeployProgress& p) { events.push_back(p); }, interval);
    }
};

FileProgressReporter reporter(std::string file, SharedCounter done,
                              std::shared_ptr<ProgressSink> sink, std::uint64_t total) {
    return FileProgressReporter{
        .file = std::move(file), .done = std::move(done), .sink = std::move(sink), .total = total};
}

TEST(ReportDownloadProgress, ARetriedAttemptNeverTakesDoneBack) {
    Recorder rec;
    auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto r = reporter("mods/a.jar", done, rec.sink(0ms), 10000);
    struct Step {
        std::uint64_t received;
        std::uint64_t done_after;
    };
    // 5,000 bytes, then the attempt starts again: 1,000 adds nothing, 3,000 adds 2,000.
    const Step steps[] = {{2000, 2000}, {5000, 5000}, {1000, 5000}, {3000, 7000}, {9000, 13000}};
    // A count lower than the one before adds nothing but becomes the new starting point. So 3,000
    // after 1,000 adds 2,000, and 9,000 after 3,000 adds 6,000, which takes done to 13,000, past
    // the total.
    for (const auto& s : steps) {
        report_download_progress(r, s.received, 0, 77);
        EXPECT_EQ(done->load(), s.done_after) << s.received;
    }
    ASSERT_EQ(rec.events.size(), std::size(steps));
    const auto& last = rec.events.back();
    EXPECT_EQ(last.phase, "download");
    EXPECT_EQ(last.file, "mods/a.jar");
    EXPECT_EQ(last.current, 10000u);  // capped at the total
    EXPECT_EQ(last.total, 10000u);
    EXPECT_EQ(last.speed_bps, 77u);
    EXPECT_FLOAT_EQ(last.percent, 100.0f);
    EXPECT_FLOAT_EQ(rec.events[0].percent, 20.0f);
}

// A total of zero would leave the percentage without a divisor. With one in its place, 5 of 0 is
// capped to 1 of 1, which is 100 percent.
TEST(ReportDownloadProgress, AZeroTotalIsSentAsOne) {
    auto p = download_progress("x", 0, 0, 0);
    EXPECT_EQ(p.total, 1u);
    EXPECT_EQ(p.current, 0u);
    auto q = download_progress("x", 5, 0, 0);
    EXPECT_EQ(q.current, 1u);
    EXPECT_FLOAT_EQ(q.percent, 100.0f);
}

TEST(ProgressSink, ThinsDownloadReportsButNeverLosesTheLastOne) {
    Recorder rec;
    auto sink = rec.sink(std::chrono::hours(1));  // nothing passes on time alone
    // Report 1 passes because nothing went before it. Each later one replaces the one held back,
    // so of 2 to 50 only 50 is left to send.
    for (std::uint64_t i = 1; i <= 50; ++i) sink->report(download_progress("f", i, 100, 0));
    ASSERT_EQ(rec.events.size(), 1u);  // the first one
    EXPECT_EQ(rec.events[0].current, 1u);

    // A stage event goes out at once, after the report held back.
    sink->report(DeployProgress{.phase = "update_client", .total = 1});
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[1].current, 50u);
    EXPECT_EQ(rec.events[2].phase, "update_client");

    // Reaching the total always goes out; later reports at the total are thinned again.
    sink->report(download_progress("f", 60, 100, 0));
    sink->report(download_progress("f", 100, 100, 0));
    sink->report(download_progress("g", 130, 100, 0));
    // Only one event was added: the report of 60 was dropped when 100 overtook it, and 130, capped
    // at the total, is now held back.
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[3].current, 100u);
    EXPECT_EQ(rec.events[3].file, "f");

    // flush() sends the last one held back, once.
    sink->flush();
    sink->flush();
    ASSERT_EQ(rec.events.size(), 5u);
    EXPECT_EQ(rec.events[4].file, "g");
}

// The exception must not leave report() either, or the first call would end the test. The interval
// of zero rules out thinning as the reason for the missing second call.
TEST(ProgressSink, AFunctionThatThrowsIsNotCalledAgain) {
    int calls = 0;
    ProgressSink sink(
        [&](const DeployProgress&) {
            ++calls;
            throw std::runtime_error("page gone");
        },
        0ms);
    sink.report(download_progress("f", 1, 10, 0));
    sink.report(download_progress("f", 2, 10, 0));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvane::gravit
