#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "runtime/sync.hpp"

namespace quorvane::runtime {
namespace {

using namespace std::chrono_literals;

template <class T>
T run(Runtime& rt, Task<T> task) {
    std::promise<T> done;
    rt.spawn([&]() -> Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                done.set_value();
            } else {
                done.set_value(co_await std::move(task));
            }
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    }());
    return done.get_future().get();
}

TEST(OneShot, DeliversValueClosedOrTimeout) {
    Runtime rt(2);
    {
        auto [tx, rx] = OneShot<int>::make(rt.executor());
        EXPECT_TRUE(tx.send(7));
        auto [outcome, value] = run(rt, rx.receive_for(1s));
        EXPECT_EQ(outcome, OneShot<int>::Outcome::Value);
        EXPECT_EQ(value, 7);
    }
    {
        auto [tx, rx] = OneShot<int>::make(rt.executor());
        { auto dropped = std::move(tx); }
        auto [outcome, value] = run(rt, rx.receive_for(5s));
        EXPECT_EQ(outcome, OneShot<int>::Outcome::Closed);
    }
    {
        auto [tx, rx] = OneShot<int>::make(rt.executor());
        auto [outcome, value] = run(rt, rx.receive_for(20ms));
        EXPECT_EQ(outcome, OneShot<int>::Outcome::Timeout);
        EXPECT_FALSE(value);
    }
}

TEST(Semaphore, NeverExceedsItsPermits) {
    Runtime rt(4);
    Semaphore sem(rt.executor(), 3);
    std::atomic<int> inside{0}, peak{0}, finished{0};
    std::promise<void> all_done;
    constexpr int jobs = 2000;
    for (int i = 0; i < jobs; ++i) {
        rt.spawn([&]() -> Task<void> {
            auto permit = co_await sem.acquire();
            int now = ++inside;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            co_await sleep_for(0ms);
            --inside;
            permit.release();
            if (++finished == jobs) all_done.set_value();
        }());
    }
    all_done.get_future().wait();
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(peak.load(), 1);
}

TEST(AsyncMutex, SerialisesHoldersAcrossSuspension) {
    Runtime rt(4);
    AsyncMutex<int> counter(rt.executor(), 0);
    std::atomic<int> finished{0};
    std::promise<void> all_done;
    constexpr int jobs = 500;
    for (int i = 0; i < jobs; ++i) {
        rt.spawn([&]() -> Task<void> {
            auto guard = co_await counter.lock();
            int before = *guard;
            co_await sleep_for(0ms);  // a lost update shows if two holders overlap
            *guard = before + 1;
            if (++finished == jobs) all_done.set_value();
        }());
    }
    all_done.get_future().wait();
    auto guard = counter.try_lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(**guard, jobs);
}

TEST(RunBlocking, ReturnsResultAndException) {
    Runtime rt(2);
    EXPECT_EQ(run(rt, run_blocking(rt.blocking_pool(), [] { return 41 + 1; })), 42);
    EXPECT_THROW(run(rt, run_blocking(rt.blocking_pool(), []() -> int { throw std::runtime_error("x"); })),
                 std::runtime_error);
}

}  // namespace
}  // namespace quorvane::runtime
