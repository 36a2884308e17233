#pragma once
// Coroutine synchronisation: an asynchronous mutex, a counting semaphore and a one-shot reply
// slot. Waiters suspend instead of blocking a worker thread.
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/system/error_code.hpp>

#include "runtime/runtime.hpp"

namespace quorvane::runtime {

// Counting semaphore: `acquire` waits for one of `permits` places and gives a guard that
// returns it. A channel whose buffer holds the taken places keeps the waiters in order.
class Semaphore {
public:
    class Permit {
    public:
        Permit() = default;
        explicit Permit(Semaphore* owner) : owner_(owner) {}
        Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Permit& operator=(Permit&& other) noexcept {
            if (this != &other) {
                release();
                owner_ = std::exchange(other.owner_, nullptr);
            }
            return *this;
        }
        ~Permit() { release(); }
        void release() {
            if (owner_) std::exchange(owner_, nullptr)->release();
        }

    private:
        Semaphore* owner_ = nullptr;
    };

    Semaphore(asio::any_io_executor executor, std::size_t permits)
        : places_(std::move(executor), permits) {}

    Task<Permit> acquire() {
        // A free place is taken at once. Waiters exist only while every place is taken, so
        // this never passes one of them.
        if (auto permit = try_acquire()) co_return std::move(*permit);
        co_await places_.async_send(boost::system::error_code{}, asio::use_awaitable);
        co_return Permit(this);
    }
    std::optional<Permit> try_acquire() {
        if (places_.try_send(boost::system::error_code{})) return Permit(this);
        return std::nullopt;
    }

private:
    void release() {
        places_.try_receive([](boost::system::error_code) {});
    }

    asio::experimental::concurrent_channel<void(boost::system::error_code)> places_;
};

// Asynchronous mutex: a semaphore with one place. Held across co_await points, never blocks
// a thread.
template <class T>
class AsyncMutex {
public:
    class Guard {
    public:
        Guard(Semaphore::Permit permit, T* value) : permit_(std::move(permit)), value_(value) {}
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        Semaphore::Permit permit_;
        T* value_;
    };

    explicit AsyncMutex(asio::any_io_executor executor, T value = T{})
        : lock_(std::move(executor), 1), value_(std::move(value)) {}

    Task<Guard> lock() { co_return Guard(co_await lock_.acquire(), &value_); }
    std::optional<Guard> try_lock() {
        auto permit = lock_.try_acquire();
        if (!permit) return std::nullopt;
        return Guard(std::move(*permit), &value_);
    }

private:
    Semaphore lock_;
    T value_;
};

// A one-shot reply slot: one value travels from the sender to the receiver. Dropping the
// sender without sending closes the slot, and the receiver learns that at once.
template <class T>
class OneShot {
    using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, T)>;

public:
    enum class Outcome { Value, Closed, Timeout };

    class Sender {
    public:
        explicit Sender(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) noexcept = default;
        ~Sender() {
            if (channel_) channel_->close();
        }
        // False when the receiver has stopped listening.
        bool send(T value) {
            if (!channel_) return false;
            auto channel = std::move(channel_);
            // The channel stays open so the buffered value can still be received.
            return channel->is_open() &&
                   channel->try_send(boost::system::error_code{}, std::move(value));
        }

    private:
        std::shared_ptr<Channel> channel_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        ~Receiver() {
            if (channel_) channel_->close();
        }

        // Waits for the value; empty when the slot closed without one.
        Task<std::optional<T>> receive() {
            boost::system::error_code ec;
            T value =
                co_await channel_->async_receive(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return std::nullopt;
            co_return std::optional<T>(std::move(value));
        }

        // Waits at most `limit`. A value that is ready together with the deadline wins.
        Task<std::pair<Outcome, std::optional<T>>> receive_for(
            std::chrono::steady_clock::duration limit) {
            using namespace asio::experimental::awaitable_operators;
            asio::steady_timer timer(co_await asio::this_coro::executor, limit);
            auto result = co_await (receive() || timer.async_wait(asio::use_awaitable));
            if (result.index() == 0) {
                auto value = std::get<0>(std::move(result));
                if (value) co_return std::pair{Outcome::Value, std::move(value)};
                co_return std::pair{Outcome::Closed, std::optional<T>{}};
            }
            // The timer fired: take a value that arrived in the same instant.
            std::optional<T> late;
            channel_->try_receive([&](boost::system::error_code ec, T v) {
                if (!ec) late = std::move(v);
            });
            if (late) co_return std::pair{Outcome::Value, std::move(late)};
            co_return std::pair{Outcome::Timeout, std::optional<T>{}};
        }

    private:
        std::shared_ptr<Channel> channel_;
    };

    static std::pair<Sender, Receiver> make(asio::any_io_executor executor) {
        auto channel = std::make_shared<Channel>(std::move(executor), 1);
        return {Sender(channel), Receiver(channel)};
    }
};

}  // namespace quorvane::runtime
