// Many tasks, a few places: the start order, the limit, the deciding failure and the stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include "gravit/sync/task_group.hpp"
#include "support/launchserver_peer.hpp"

namespace quorvane::gravit {
namespace {

using namespace std::chrono_literals;

// What one task does: wait, then succeed, fail with its own text, or throw.
struct Step {
    std::chrono::milliseconds wait{0};
    enum { Succeed, Fail, Throw } end = Succeed;
};

struct Probe {
    std::mutex mutex;
    std::vector<std::size_t> started;
    std::vector<std::size_t> cancelled;
    // For each start: the index and how many tasks had ended by then.
    std::vector<std::pair<std::size_t, int>> starts;
    int running = 0;
    int most_running = 0;
    int ended = 0;
};

runtime::Task<LsResult<void>> scripted(Step step, std::shared_ptr<Probe> probe, std::size_t index) {
    {
        std::lock_guard lock(probe->mutex);
        probe->started.push_back(index);
        probe->starts.emplace_back(index, probe->ended);
        probe->most_running = std::max(probe->most_running, ++probe->running);
    }
    runtime::asio::steady_timer timer(co_await runtime::asio::this_coro::executor, step.wait);
    bool cancelled = false;
    try {
        co_await timer.async_wait(runtime::asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        cancelled = true;
    }
    {
        std::lock_guard lock(probe->mutex);
        --probe->running;
        ++probe->ended;
        if (cancelled) probe->cancelled.push_back(index);
    }
    if (cancelled) throw std::runtime_error("cancelled");
    if (step.end == Step::Throw) throw std::runtime_error("boom");
    if (step.end == Step::Fail)
        co_return fail(LaunchServerError::http(fmt::format("task {}", index)));
    co_return Ok{};
}

struct Run {
    LsResult<void> result = Ok{};
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::chrono::steady_clock::duration took{};
};

Run run_steps(runtime::Runtime& rt, std::vector<Step> steps, std::size_t limit) {
    Run run;
    TaskMaker make = [steps, probe = run.probe](std::size_t index) {
        return scripted(steps[index], probe, index);
    };
    auto start = std::chrono::steady_clock::now();
    run.result = test::run(rt, run_in_start_order(steps.size(), limit, std::move(make)));
    run.took = std::chrono::steady_clock::now() - start;
    return run;
}

TEST(RunInStartOrder, StartsInOrderWithinTheLimit) {
    runtime::Runtime rt(4);
    std::vector<Step> steps(20, Step{5ms});
    auto run = run_steps(rt, steps, 6);
    ASSERT_TRUE(run.result) << run.result.error().text();
    auto started = run.probe->started;
    std::sort(started.begin(), started.end());
    std::vector<std::size_t> every(20);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    EXPECT_EQ(started, every);
    // Task i gets a place only once all but five of the tasks before it have ended.
    for (auto [index, ended] : run.probe->starts) {
        EXPECT_GE(ended + 5, static_cast<int>(index)) << index;
    }
    EXPECT_LE(run.probe->most_running, 6);
    EXPECT_GE(run.probe->most_running, 2);

    EXPECT_TRUE(run_steps(rt, {}, 6).result);
}

TEST(RunInStartOrder, TheEarliestFailureInOrderDecidesAndStopsTheRest) {
    runtime::Runtime rt(4);
    // Task 4 fails at once, task 2 later; task 5 would run for a minute; 6 and on never start.
    std::vector<Step> steps(100, Step{1ms});
    steps[0] = steps[1] = steps[3] = Step{30ms};
    steps[2] = Step{150ms, Step::Fail};
    steps[4] = Step{0ms, Step::Fail};
    steps[5] = Step{60s};
    auto run = run_steps(rt, steps, 6);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().text(), "HTTP: task 2");
    auto started = run.probe->started;
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(run.probe->cancelled, std::vector<std::size_t>{5});
    EXPECT_EQ(run.probe->running, 0) << "every started task has ended when the run returns";
    EXPECT_LT(run.took, 30s);
}

TEST(RunInStartOrder, AnAbnormalEndIsAnHttpErrorWithItsText) {
    runtime::Runtime rt(2);
    std::vector<Step> steps(3, Step{1ms});
    steps[1] = Step{1ms, Step::Throw};
    auto run = run_steps(rt, steps, 6);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().kind(), LaunchServerError::Kind::Http);
    EXPECT_EQ(run.result.error().text(), "HTTP: task ended abnormally: boom");
}

TEST(RunInStartOrder, ACancelledRunStopsItsTasksAndStartsNoMore) {
    runtime::Runtime rt(2);
    auto probe = std::make_shared<Probe>();
    TaskMaker make = [probe](std::size_t index) { return scripted(Step{60s}, probe, index); };
    auto ended_by = [&probe](int ended) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(probe->mutex);
                if (probe->started.size() == 2 && probe->ended >= ended) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    };
    namespace asio = runtime::asio;
    auto strand = asio::make_strand(rt.executor());
    asio::cancellation_signal cancel;
    auto result = asio::co_spawn(strand, run_in_start_order(10, 2, std::move(make)),
                                 asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
    ASSERT_TRUE(ended_by(0));
    asio::post(strand, [&cancel] { cancel.emit(asio::cancellation_type::terminal); });
    auto got = result.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "HTTP: task ended without a result");
    ASSERT_TRUE(ended_by(2)) << "the running tasks are cancelled";
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(probe->mutex);
    EXPECT_EQ(probe->started.size(), 2u) << "no task starts once the run is cancelled";
}

}  // namespace
}  // namespace quorvane::gravit
