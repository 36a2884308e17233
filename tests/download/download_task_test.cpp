/*
 * Runs whole sets of download tasks against the loopback server and checks the files on disk, the
 * server's record of requests and the progress events. make_items writes generated bodies to the
 * served folder and returns them. SyncRun turns that list into jobs sharing one semaphore, byte
 * counter, sink and HTTP client. Its run() starts them together, waits for the results and flushes
 * the sink, so the tests read events and counter only after it returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "download_fixture.hpp"
#include "gravit/download/download_task.hpp"
#include "gravit/download/update_url.hpp"

namespace quorvane::gravit::testing {
namespace {

using namespace std::chrono_literals;

struct Item {
    std::string path;
    std::string body;
};

// A small sync: every item through download_task, six at a time, reporting to one sink.
class SyncRun {
public:
    // The sink's function captures this, so the object has to stay where it is and outlive every
    // report. The lambda only touches members when called, which is why the sink can be built
    // before the jobs exist.
    SyncRun(DownloadTest& t, DownloadClientPtr client, const std::vector<Item>& items,
            std::chrono::milliseconds interval = 100ms)
        : sink_(std::make_shared<ProgressSink>(
              [this](const DeployProgress& p) {
                  // The runtime has two threads and a report can come from either, so the vector
                  // needs the lock. Tests read it without one, after run() has returned.
                  std::lock_guard lock(mutex_);
                  events.push_back(p);
              },
              interval)) {
        // Summed in a pass of its own because every job below is given the total of the whole set,
        // not the sum so far.
        for (const auto& item : items) total += item.body.size();
        // Six permits shared by all the jobs. The limit on connections in the first test rests on
        // this number.
        auto semaphore = std::make_shared<runtime::Semaphore>(t.rt.executor(), 6);
        for (const auto& item : items) {
            jobs_.push_back(DownloadJob{
                .destination = t.out() / item.path,
                .path = item.path,
                .url = update_url(t.peer.url("/"), "client", item.path),
                .digest = sha1_of(item.body),
                .semaphore = semaphore,
                .done = done,
                .sink = sink_,
                .client = client,
                .size = item.body.size(),
                .total = total,
            });
        }
    }

    // Results come back in the order of the items, since run_all collects its futures in the order
    // the tasks were added: results[1] belongs to items[1], whichever finished first.
    std::vector<LsResult<void>> run(runtime::Runtime& rt) {
        std::vector<runtime::Task<LsResult<void>>> tasks;
        for (auto& job : jobs_) tasks.push_back(download_task(job));
        auto results = run_all(rt, std::move(tasks));
        // Has to follow the last task: a report still held back by the interval would otherwise be
        // missing from events.
        sink_->flush();
        return results;
    }

    std::uint64_t total = 0;
    SharedCounter done = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::vector<DeployProgress> events;

private:
    std::mutex mutex_;
    std::shared_ptr<ProgressSink> sink_;
    std::vector<DownloadJob> jobs_;
};

// Sizes wrap at 300,000: item 1 has 7 + 997 = 1,004 bytes, item 17 has 288,140, and item 18 drops
// to 23,035 because 323,028 leaves 23,028. The index is also the seed, so a body written under
// another item's name does not match.
std::vector<Item> make_items(DownloadTest& t, int count) {
    std::vector<Item> items;
    for (int i = 0; i < count; ++i) {
        std::string path = fmt::format("mods/m{:02}.jar", i);
        // Sizes from a few bytes to a few hundred kilobytes.
        std::string body = pattern_bytes(static_cast<std::size_t>(7 + (i * i * 997) % 300000),
                                         static_cast<unsigned>(i));
        test::write_file(t.served() / "client" / path, body);
        items.push_back({path, body});
    }
    return items;
}

TEST_F(DownloadTest, ASyncReusesConnectionsAndReportsItsEnd) {
    auto items = make_items(*this, 40);
    SyncRun sync(*this, client(), items);
    auto started = std::chrono::steady_clock::now();
    auto results = sync.run(rt);
    auto elapsed = std::chrono::steady_clock::now() - started;
    for (auto& r : results) ASSERT_TRUE(r) << r.error().text();
    // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes.
    for (const auto& item : items) EXPECT_TRUE(test::read_file(out() / item.path) == item.body);

    // Forty files over at most six connections, one per transfer running at once.
    auto connections = peer.drain("connection");
    auto requests = peer.drain("request");
    // One request per file, so a repeated or retried transfer fails here.
    EXPECT_EQ(requests.size(), items.size());
    EXPECT_LE(connections.size(), 6u);
    std::set<int> used;
    for (const auto& r : requests) used.insert(r["conn"].get<int>());
    EXPECT_LE(used.size(), 6u);

    // About ten reports a second, and the last says everything is done.
    EXPECT_EQ(sync.done->load(), sync.total);
    ASSERT_FALSE(sync.events.empty());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // A run of 250 ms may give 2 + 3 = 5 events. The extra three leave room for reports that do
    // not wait for the interval, such as the first one and the one that reaches the total.
    EXPECT_LE(sync.events.size(), static_cast<std::size_t>(ms / 100 + 3));
    const auto& last = sync.events.back();
    EXPECT_EQ(last.phase, "download");
    EXPECT_EQ(last.current, sync.total);
    EXPECT_EQ(last.total, sync.total);
    EXPECT_FLOAT_EQ(last.percent, 100.0f);
}

TEST_F(DownloadTest, AFileAlreadyInPlaceIsNotRequested) {
    auto items = make_items(*this, 3);
    // The first is in place; the second has the right size but other bytes; the third is
    // missing.
    test::write_file(out() / items[0].path, items[0].body);
    // One bit flipped at byte 502 of 1,004 keeps the size right, so only the digest can tell that
    // this file must be fetched again.
    std::string damaged = items[1].body;
    damaged[damaged.size() / 2] ^= 0x01;
    test::write_file(out() / items[1].path, damaged);

    // With an interval of zero no report is thinned out, so the event of the file in place can be
    // looked for below.
    SyncRun sync(*this, client(), items, 0ms);
    auto results = sync.run(rt);
    for (auto& r : results) ASSERT_TRUE(r) << r.error().text();

    auto requests = peer.drain("request");
    std::set<std::string> requested;
    for (const auto& r : requests) requested.insert(r["path"].get<std::string>());
    EXPECT_EQ(requested,
              (std::set<std::string>{"/client/" + items[1].path, "/client/" + items[2].path}));
    EXPECT_EQ(test::read_file(out() / items[1].path), items[1].body);
    // The file that was not transferred counts towards done as well, otherwise the sum would stay
    // 7 bytes short.
    EXPECT_EQ(sync.done->load(), sync.total);

    auto in_place = std::find_if(sync.events.begin(), sync.events.end(),
                                 [&](const auto& e) { return e.file == items[0].path; });
    ASSERT_NE(in_place, sync.events.end());
    EXPECT_EQ(in_place->speed_bps, 0u);
}

// One failing file does not stop the other: the first task still succeeds, and the failed one
// leaves nothing at its destination.
TEST_F(DownloadTest, AFailedTaskReturnsItsDownloadError) {
    auto items = make_items(*this, 2);
    peer.fault({{"path", "/client/" + items[1].path}, {"kind", "status"}, {"status", 500}});
    SyncRun sync(*this, client(), items);
    auto results = sync.run(rt);
    EXPECT_TRUE(results[0]);
    ASSERT_FALSE(results[1]);
    EXPECT_THAT(results[1].error().text(),
                ::testing::StartsWith("HTTP: HTTP 500 Internal Server Error for https://"));
    EXPECT_FALSE(std::filesystem::exists(out() / items[1].path));
}

}  // namespace
}  // namespace quorvane::gravit::testing
