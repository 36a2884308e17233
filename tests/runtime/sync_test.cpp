#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "runtime/sync.hpp"

namespace quorvane::runtime {
namespace {

using namespace std::chrono_literals;

// A coroutine function, not a capturing lambda: a lambda's captures would die with the
// temporary closure while the coroutine still runs.
template <class T>
Task<void> deliver(Task<T> task, std::promise<T>* done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done->set_value();
        } else {
            done->set_value(co_await std::move(task));
        }
    } catch (...) {
        done->set_exception(std::current_exception());
    }
}

template <class T>
T run(Runtime& rt, Task<T> task) {
    std::promise<T> done;
    rt.spawn(deliver(std::move(task), &done));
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

struct SemaphoreProbe {
    Semaphore* sem;
    std::atomic<int> inside{0}, peak{0}, finished{0};
    std::promise<void> all_done;
    int jobs;
};

Task<void> hold_permit(SemaphoreProbe* p) {
    auto permit = co_await p->sem->acquire();
    int now = ++p->inside;
    int seen = p->peak.load();
    while (now > seen && !p->peak.compare_exchange_weak(seen, now)) {
    }
    co_await sleep_for(0ms);
    --p->inside;
    permit.release();
    if (++p->finished == p->jobs) p->all_done.set_value();
}

TEST(Semaphore, NeverExceedsItsPermits) {
    Runtime rt(4);
    Semaphore sem(rt.executor(), 3);
    SemaphoreProbe probe{&sem};
    probe.jobs = 2000;
    for (int i = 0; i < probe.jobs; ++i) rt.spawn(hold_permit(&probe));
    probe.all_done.get_future().wait();
    EXPECT_LE(probe.peak.load(), 3);
    EXPECT_GE(probe.peak.load(), 1);
}

struct CounterProbe {
    AsyncMutex<int>* counter;
    std::atomic<int> finished{0};
    std::promise<void> all_done;
    int jobs;
};

Task<void> increment_slowly(CounterProbe* p) {
    {
        auto guard = co_await p->counter->lock();
        int before = *guard;
        co_await sleep_for(0ms);  // a lost update shows if two holders overlap
        *guard = before + 1;
    }
    // Signalled only once the lock is released, so the test's try_lock cannot meet a holder.
    if (++p->finished == p->jobs) p->all_done.set_value();
}

TEST(AsyncMutex, SerialisesHoldersAcrossSuspension) {
    Runtime rt(4);
    AsyncMutex<int> counter(rt.executor(), 0);
    CounterProbe probe{&counter};
    probe.jobs = 500;
    for (int i = 0; i < probe.jobs; ++i) rt.spawn(increment_slowly(&probe));
    probe.all_done.get_future().wait();
    auto guard = counter.try_lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(**guard, probe.jobs);
}

TEST(RunBlocking, ReturnsResultAndException) {
    Runtime rt(2);
    // A capturing callable that owns heap data must arrive intact and be destroyed once.
    auto owned = std::make_shared<std::string>("payload");
    EXPECT_EQ(*run(rt, run_blocking(rt.blocking_pool(), [owned] { return *owned + "!"; })),
              "payload!");
    EXPECT_EQ(owned.use_count(), 1);
    run(rt, run_blocking(rt.blocking_pool(), [owned] { (void)owned; }));
    EXPECT_EQ(*run(rt, run_blocking(rt.blocking_pool(), [] { return 41 + 1; })), 42);
    EXPECT_THROW(run(rt, run_blocking(rt.blocking_pool(), []() -> int { throw std::runtime_error("x"); })),
                 std::runtime_error);
}

}  // namespace
}  // namespace quorvane::runtime
