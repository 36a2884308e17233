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

void Runtime::stop() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
    // A task waiting for a transfer is destroyed here, and the transfer cancelled with it: the
    // download driver on the blocking pool would otherwise wait for a reader that never comes.
    io_.shutdown();
    blocking_.stop();
    blocking_.join();
    blocking_.shutdown();
    // What the blocking work handed back in the meantime, and the tasks it held, go as well.
    io_.shutdown();
}

Task<void> sleep_for(std::chrono::steady_clock::duration d) {
    asio::steady_timer timer(co_await asio::this_coro::executor, d);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace quorvane::runtime
