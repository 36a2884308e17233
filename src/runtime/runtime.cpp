/*
 * Runs one io_context on several worker threads beside a pool for blocking work, and ends the
 * workers before the pool.
 */
#include "runtime/runtime.hpp"

namespace quorvane::runtime {

namespace {
unsigned worker_count(unsigned requested) {
    if (requested != 0) return requested;
    unsigned cores = std::thread::hardware_concurrency();
    // The library gives 0 when it cannot tell the core count; two workers run then.
    return cores == 0 ? 2 : cores;
}
}  // namespace

Runtime::Runtime(unsigned workers)
    : io_(static_cast<int>(worker_count(workers))),
      work_(asio::make_work_guard(io_)),
      blocking_(worker_count(workers)) {
    for (unsigned i = 0; i < worker_count(workers); ++i) {
        threads_.emplace_back([this] { io_.run(); });
    }
}

Runtime::~Runtime() { stop(); }

// Must not be called from a worker, as a thread cannot join itself. A repeated call finds no
// threads left.
void Runtime::stop() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
    blocking_.stop();
    blocking_.join();
}

Task<void> sleep_for(std::chrono::steady_clock::duration d) {
    asio::steady_timer timer(co_await asio::this_coro::executor, d);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace quorvane::runtime
