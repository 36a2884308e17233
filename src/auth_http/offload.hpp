#pragma once
// Runs a blocking function on a thread pool and resumes the awaiting coroutine with its result
// on the coroutine's own executor. Plain callbacks only: GCC 12 miscompiles the destruction of
// capturing lambda coroutines, which a coroutine-based hand-off would need.
#include <functional>
#include <optional>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::auth_http {

// Awaitable yielding std::optional<R> (always engaged; optional keeps the completion type
// default-constructible).
template <class R>
auto offload(boost::asio::thread_pool& pool, std::function<R()> fn) {
    namespace asio = boost::asio;
    return asio::async_initiate<const asio::use_awaitable_t<>, void(std::optional<R>)>(
        [&pool](auto handler, std::function<R()> work) {
            auto home = asio::get_associated_executor(handler);
            asio::post(pool, [handler = std::move(handler), work = std::move(work),
                              home]() mutable {
                std::optional<R> result(work());
                asio::post(home, [handler = std::move(handler),
                                  result = std::move(result)]() mutable {
                    std::move(handler)(std::move(result));
                });
            });
        },
        asio::use_awaitable, std::move(fn));
}

}  // namespace quorvane::auth_http
