#pragma once
// The asynchronous runtime every subsystem shares: worker threads running C++20 coroutines on
// Boost.Asio, and a separate pool for blocking work (file operations, hashing whole files).
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::runtime {

namespace asio = boost::asio;

template <class T>
using Task = asio::awaitable<T>;

class Runtime {
public:
    // Starts `workers` threads (0: one per core) and a blocking pool of the same size.
    explicit Runtime(unsigned workers = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::any_io_executor executor() { return io_.get_executor(); }
    asio::thread_pool& blocking_pool() { return blocking_; }

    // Starts a task that nobody awaits; an exception escaping it is dropped.
    template <class T>
    void spawn(Task<T> task) {
        asio::co_spawn(io_, std::move(task), asio::detached);
    }

    // Stops the workers; running tasks are dropped.
    void stop();

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::thread_pool blocking_;
    std::vector<std::thread> threads_;
};

// Runs `fn` on the blocking pool and resumes the calling task with its result (or exception).
template <class F>
Task<std::invoke_result_t<F>> run_blocking(asio::thread_pool& pool, F fn) {
    using R = std::invoke_result_t<F>;
    co_return co_await asio::co_spawn(
        pool.get_executor(), [fn = std::move(fn)]() mutable -> Task<R> { co_return fn(); },
        asio::use_awaitable);
}

Task<void> sleep_for(std::chrono::steady_clock::duration d);

}  // namespace quorvane::runtime
