#pragma once
// The asynchronous runtime every subsystem shares: worker threads running C++20 coroutines on
// Boost.Asio, and a separate pool for blocking work (file operations, hashing whole files).
//
// Two GCC 12 coroutine faults shape how tasks are written here (both crashed with double
// frees): a lambda coroutine with captures must not outlive its full expression, so tasks are
// coroutine functions taking their inputs as parameters; and temporaries with non-trivial
// destructors never stand inside a co_await expression, so they are built as named locals.
#include <chrono>
#include <exception>
#include <memory>
#include <tuple>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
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

    // Stops the workers and drops the tasks that have not ended, with what they hold: a
    // download nobody awaits any more is cancelled, a staging folder removed. Returns once the
    // blocking work under way has ended; blocking work not yet begun is dropped.
    void stop();

private:
    // Contexts whose waiting work can be destroyed before the contexts themselves are, while
    // everything it refers to is still there.
    struct IoContext : asio::io_context {
        using io_context::io_context;
        using io_context::shutdown;
    };
    struct BlockingPool : asio::thread_pool {
        using thread_pool::thread_pool;
        using thread_pool::shutdown;
    };

    IoContext io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    BlockingPool blocking_;
    std::vector<std::thread> threads_;
};

// Runs `fn` on the blocking pool and resumes the awaiting task on its own executor. The awaited
// value is std::optional<R> (always engaged; the optional keeps the completion type
// default-constructible) or nothing for a void `fn`; an exception thrown by `fn` is rethrown in
// the awaiting task. Deliberately not a coroutine: GCC 12 miscompiles the destruction of
// coroutine frames that own capturing lambdas.
template <class F, class R = std::invoke_result_t<F>>
auto run_blocking(asio::thread_pool& pool, F fn) {
    using Signature = std::conditional_t<std::is_void_v<R>, void(std::exception_ptr),
                                         void(std::exception_ptr, std::optional<R>)>;
    return asio::async_initiate<const asio::use_awaitable_t<>, Signature>(
        [&pool](auto handler, F work) {
            auto home = asio::get_associated_executor(handler);
            asio::post(pool, [handler = std::move(handler), work = std::move(work), home]() mutable {
                // The callable (and what it owns) is gone before the awaiting task resumes.
                std::optional<F> job(std::move(work));
                std::exception_ptr error;
                if constexpr (std::is_void_v<R>) {
                    try {
                        (*job)();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    job.reset();
                    asio::post(home, [handler = std::move(handler), error]() mutable {
                        std::move(handler)(error);
                    });
                } else {
                    std::optional<R> result;
                    try {
                        result.emplace((*job)());
                    } catch (...) {
                        error = std::current_exception();
                    }
                    job.reset();
                    asio::post(home, [handler = std::move(handler), error,
                                      result = std::move(result)]() mutable {
                        std::move(handler)(error, std::move(result));
                    });
                }
            });
        },
        asio::use_awaitable, std::move(fn));
}

Task<void> sleep_for(std::chrono::steady_clock::duration d);

}  // namespace quorvane::runtime
