/*
 * Carries either a value or an error as a return value. A function returns its value directly or
 * wraps the error with fail, whose Failure type tells the constructors which side is meant.
 * Callers test the Result before reading value or error, or let the QV_TRY macros pass the error
 * upward. Result<void, E> does the same for functions that have nothing to return.
 */
#pragma once
// A value or an error, for functions below the commands. The command turns the error into its
// one text for the page.
#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvane {

template <class E>
struct Failure {
    E error;
};

// Decays the type so that the Failure owns its error even when given an lvalue or a const
// reference.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    // Left implicit so that a plain return statement works. The index, not the type, selects the
    // alternative, so T and E may be the same type.
    template <class U = T>
        requires std::is_constructible_v<T, U&&>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    // F may differ from E as long as E can be built from it, which lets an error pass into a
    // Result with another error type.
    template <class F>
        requires std::is_constructible_v<E, F&&>
    Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Requires has_value(). With asserts compiled out, std::get still throws bad_variant_access on
    // the wrong side.
    T& value() & { return assert(has_value()), std::get<0>(state_); }
    const T& value() const& { return assert(has_value()), std::get<0>(state_); }
    // On an expiring Result the value can be moved out, which allows move-only types.
    T&& value() && { return assert(has_value()), std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return assert(!has_value()), std::get<1>(state_); }
    const E& error() const& { return assert(!has_value()), std::get<1>(state_); }
    E&& error() && { return assert(!has_value()), std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// Success without a value.
struct Ok {};

// std::variant cannot hold void, so this form keeps a flag beside the error. E must be
// default-constructible, because error_ exists on success too.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    // A default-constructed Result<void, E> means success.
    Result() = default;
    Result(Ok) {}
    template <class F>
        requires std::is_constructible_v<E, F&&>
    Result(Failure<F> failure) : error_(std::move(failure.error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const E& error() const& { return assert(failed_), error_; }
    E&& error() && { return assert(failed_), std::move(error_); }

private:
    E error_{};
    bool failed_ = false;
};

}  // namespace quorvane

// Returns the error of a Result-valued expression from the enclosing function, else yields its
// value. The enclosing function must return a Result with a compatible error type. (Coroutines
// use QV_CO_TRY.)
#define QV_TRY(expr)                                                         \
    __extension__({                                                                       \
        auto&& qv_try_result_ = (expr);                                      \
        if (!qv_try_result_) return ::quorvane::fail(std::move(qv_try_result_).error()); \
        std::move(qv_try_result_).value();                                   \
    })
// Separate from QV_TRY because Result<void, E> has no value() to yield. The do/while form makes it
// a single statement.
#define QV_TRY_VOID(expr)                                                    \
    do {                                                                     \
        auto&& qv_try_result_ = (expr);                                      \
        if (!qv_try_result_) return ::quorvane::fail(std::move(qv_try_result_).error()); \
    } while (0)
// Same as QV_TRY but with co_return, since a plain return is not allowed in a coroutine.
#define QV_CO_TRY(expr)                                                      \
    __extension__({                                                          \
        auto&& qv_try_result_ = (expr);                                      \
        if (!qv_try_result_) co_return ::quorvane::fail(std::move(qv_try_result_).error()); \
        std::move(qv_try_result_).value();                                   \
    })
