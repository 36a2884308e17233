#pragma once
// The typed registration layer: a command names its parameters in declared order, each either a
// JSON argument of an exact type or an injected value; they are taken before the body runs and
// the first one refused answers the call.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib/command_call.hpp"

namespace quorvane::lib::params {

// A JSON argument read under `key`; std::optional<T> makes it optional (missing or null).
template <class T>
struct Arg {
    std::string_view key;
};
struct App {};       // the application handle
struct Window {};    // the calling window (reached through the application handle)
struct State {};     // the managed AppState
struct Presence {};  // the managed DiscordPresence handle
struct Pool {};      // the runtime's pool for blocking work

// A result that is already JSON text, answered as it is.
struct RawJson {
    std::string text;
};

template <class P>
struct Traits;
template <class T>
struct Traits<Arg<T>> {
    using type = T;
};
template <>
struct Traits<App> {
    using type = AppHandle*;
};
template <>
struct Traits<Window> {
    using type = AppHandle*;
};
template <>
struct Traits<Pool> {
    using type = boost::asio::thread_pool*;
};
template <>
struct Traits<State> {
    using type = std::shared_ptr<AppState>;
};
template <>
struct Traits<Presence> {
    using type = std::shared_ptr<discord::DiscordPresence>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class P>
struct IsArg : std::false_type {};
template <class T>
struct IsArg<Arg<T>> : std::true_type {};

// What a JSON argument is, as the command list shows it.
struct ArgInfo {
    std::string_view key;
    std::string type;
    bool optional = false;
};

template <class T>
std::string type_name() {
    if constexpr (IsOptional<T>::value) {
        return type_name<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<T>) {
        return std::string(json::integer_name<T>());
    } else if constexpr (std::is_floating_point_v<T>) {
        return "number";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (json::IsRecord<T>) {
        return std::string(json::RecordTraits<T>::name);
    } else if constexpr (requires { typename T::mapped_type; }) {
        return "map of " + type_name<typename T::mapped_type>();
    } else if constexpr (requires { typename T::value_type; }) {
        return "list of " + type_name<typename T::value_type>();
    } else {
        return "any";
    }
}

// The JSON arguments among a command's parameters, in declared order.
template <class... P>
std::vector<ArgInfo> arg_infos(const P&... ps) {
    std::vector<ArgInfo> out;
    [[maybe_unused]] auto one = [&]<class Q>(const Q& p) {
        if constexpr (IsArg<Q>::value) {
            using T = typename Traits<Q>::type;
            out.push_back({p.key, type_name<T>(), IsOptional<T>::value});
        }
    };
    (one(ps), ...);
    return out;
}

std::string refusal(std::string_view command, std::string_view key, std::string_view complaint);
std::string missing_key(std::string_view command, std::string_view key);

template <class T>
Result<T, std::string> take(CommandEnv&, const nlohmann::json& args, std::string_view command,
                            const Arg<T>& arg) {
    const nlohmann::json* value = nullptr;
    if (args.is_object()) {
        if (auto it = args.find(std::string(arg.key)); it != args.end()) value = &*it;
    }
    if (value == nullptr) {
        if constexpr (IsOptional<T>::value) return T{};
        else return fail(missing_key(command, arg.key));
    }
    auto decoded = json::from_json_value<T>(*value);
    if (!decoded) return fail(refusal(command, arg.key, decoded.error().message));
    return std::move(*decoded);
}

inline Result<AppHandle*, std::string> take(CommandEnv& env, const nlohmann::json&,
                                            std::string_view, const App&) {
    return &env.app;
}
inline Result<AppHandle*, std::string> take(CommandEnv& env, const nlohmann::json&,
                                            std::string_view, const Window&) {
    return &env.app;
}
inline Result<std::shared_ptr<AppState>, std::string> take(CommandEnv& env, const nlohmann::json&,
                                                           std::string_view command, const State&) {
    if (!env.state) return fail(fmt::format("state not managed for field `state` on command `{}`", command));
    return env.state;
}
inline Result<std::shared_ptr<discord::DiscordPresence>, std::string> take(
    CommandEnv& env, const nlohmann::json&, std::string_view command, const Presence&) {
    if (!env.presence) {
        return fail(fmt::format("state not managed for field `presence` on command `{}`", command));
    }
    return env.presence;
}

inline Result<boost::asio::thread_pool*, std::string> take(CommandEnv& env, const nlohmann::json&,
                                                          std::string_view, const Pool&) {
    return &env.runtime.blocking_pool();
}

// Takes every parameter in order; the first refusal stops the rest.
template <class... P>
Result<std::tuple<typename Traits<P>::type...>, std::string> take_all(
    CommandEnv& env, const nlohmann::json& args, std::string_view command, const P&... ps) {
    std::tuple<std::optional<typename Traits<P>::type>...> slots;
    std::string refused;
    auto step = [&]<std::size_t I>(std::integral_constant<std::size_t, I>, const auto& p) {
        auto v = take(env, args, command, p);
        if (!v) {
            refused = std::move(v).error();
            return false;
        }
        std::get<I>(slots).emplace(std::move(*v));
        return true;
    };
    const bool all = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (step(std::integral_constant<std::size_t, I>{}, ps) && ...);
    }(std::index_sequence_for<P...>{});
    if (!all) return fail(std::move(refused));
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<typename Traits<P>::type...>(std::move(*std::get<I>(slots))...);
    }(std::index_sequence_for<P...>{});
}

template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<Result<T, E>> : std::true_type {};

template <class T>
CommandReply reply_value(const T& value) {
    if constexpr (std::is_same_v<T, Ok>) return CommandReply::ok("null");
    else if constexpr (std::is_same_v<T, RawJson>) return CommandReply::ok(value.text);
    else return CommandReply::ok(json::to_json(value));
}

// A body answers a value (never fails) or a Result with a text error.
template <class R>
CommandReply to_reply(R&& r) {
    using D = std::decay_t<R>;
    if constexpr (IsResult<D>::value) {
        if (!r) return CommandReply::error(std::string(std::move(r).error()));
        if constexpr (std::is_void_v<typename D::value_type>) return CommandReply::ok("null");
        else return reply_value(*r);
    } else {
        return reply_value(r);
    }
}

}  // namespace quorvane::lib::params
