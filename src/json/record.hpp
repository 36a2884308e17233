#pragma once
// Typed JSON records: one table per record type names its keys, and every reader and writer of
// records goes through here so that all of them share one set of rules: unknown keys skipped,
// repeated keys refused, exact JSON types, missing required keys named.
//
// A record type declares its table by specialising RecordTraits:
//
//   template <> struct json::RecordTraits<MemoryLimits> {
//       static constexpr std::string_view name = "MemoryLimits";
//       static constexpr auto fields = std::make_tuple(
//           json::field("total_gb", &MemoryLimits::total_gb), ...);
//   };
//
// Default member initialisers of the type are the defaults of keys marked `.optional()`;
// std::optional members are always optional and read null as empty.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace quorvane::json {

template <class T>
struct RecordTraits;  // specialised per record type

template <class E>
struct EnumTraits;  // specialised per enum written as a string: static constexpr `values` array
                    // of std::pair<E, std::string_view>

template <class Owner, class Member>
struct Field {
    std::string_view name;
    Member Owner::*member;
    bool has_default = false;
    bool skip_if_empty = false;
    std::array<std::string_view, 2> aliases{};

    constexpr Field optional() const {
        Field f = *this;
        f.has_default = true;
        return f;
    }
    // Keyed form: a missing key is an error unless the key has a default or is an optional.
    constexpr bool required_by_key() const { return !has_default && !is_optional_v; }
    // An empty optional is left out when writing, instead of written as null.
    constexpr Field omit_if_empty() const {
        Field f = *this;
        f.skip_if_empty = true;
        return f;
    }
    // Further key names accepted when reading (the first name is the one written).
    constexpr Field alias(std::string_view a, std::string_view b = {}) const {
        Field f = *this;
        f.aliases = {a, b};
        return f;
    }
    constexpr bool matches(std::string_view key) const {
        return key == name || (!aliases[0].empty() && key == aliases[0]) ||
               (!aliases[1].empty() && key == aliases[1]);
    }

    template <class M>
    static constexpr bool is_optional_f(const std::optional<M>*) {
        return true;
    }
    static constexpr bool is_optional_f(const void*) { return false; }
    static constexpr bool is_optional_v = is_optional_f(static_cast<const Member*>(nullptr));
};

template <class Owner, class Member>
constexpr Field<Owner, Member> field(std::string_view name, Member Owner::*member) {
    return Field<Owner, Member>{name, member};
}

template <class T, class = void>
struct Codec;

template <class T>
concept IsRecord = requires { RecordTraits<T>::fields; };
template <class T>
concept IsEnum = requires { EnumTraits<T>::values; };

template <>
struct Codec<bool> {
    static JsonResult<bool> read(Reader& r) { return r.read_bool(); }
    static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<std::string> {
    static JsonResult<std::string> read(Reader& r) { return r.read_string(); }
    static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <class Int>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<Int, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<Int, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
    else return "i64";
}

// Checks a parsed number against an integer type; the error carries no position yet.
template <class Int>
JsonResult<Int> number_to_integer(const Number& n) {
    constexpr auto expected = integer_name<Int>();
    using Limits = std::numeric_limits<Int>;
    switch (n.kind) {
        case Number::Kind::Unsigned:
            if (n.u > static_cast<std::uint64_t>(Limits::max())) {
                return fail(Reader::invalid_value_unsigned(n.u, expected));
            }
            return static_cast<Int>(n.u);
        case Number::Kind::Signed:
            if constexpr (std::is_unsigned_v<Int>) {
                return fail(Reader::invalid_value_signed(n.i, expected));
            } else {
                if (n.i < static_cast<std::int64_t>(Limits::min())) {
                    return fail(Reader::invalid_value_signed(n.i, expected));
                }
                return static_cast<Int>(n.i);
            }
        case Number::Kind::Float: break;
    }
    return fail(Reader::invalid_type_float(n.f, expected));
}

template <class Int>
struct Codec<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
    static JsonResult<Int> read(Reader& r) {
        auto n = r.read_number(integer_name<Int>());
        if (!n) return fail(std::move(n).error());
        auto v = number_to_integer<Int>(*n);
        if (!v) return fail(r.fix_position(std::move(v).error()));
        return v;
    }
    static void write(Writer& w, Int v) {
        if constexpr (std::is_unsigned_v<Int>) w.number(static_cast<std::uint64_t>(v));
        else w.number(static_cast<std::int64_t>(v));
    }
};

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static JsonResult<F> read(Reader& r) {
        auto n = r.read_number(std::is_same_v<F, float> ? "f32" : "f64");
        if (!n) return fail(std::move(n).error());
        switch (n->kind) {
            case Number::Kind::Unsigned: return static_cast<F>(n->u);
            case Number::Kind::Signed: return static_cast<F>(n->i);
            case Number::Kind::Float: break;
        }
        return static_cast<F>(n->f);
    }
    static void write(Writer& w, F v) { w.number(v); }
};

template <>
struct Codec<nlohmann::json> {
    static JsonResult<nlohmann::json> read(Reader& r) { return r.read_any(); }
    static void write(Writer& w, const nlohmann::json& v) { w.any(v); }
};

template <class T>
struct Codec<std::optional<T>> {
    static JsonResult<std::optional<T>> read(Reader& r) {
        auto is_null = r.read_null();
        if (!is_null) return fail(std::move(is_null).error());
        if (*is_null) return std::optional<T>{};
        auto v = Codec<T>::read(r);
        if (!v) return fail(std::move(v).error());
        return std::optional<T>(std::move(*v));
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v) Codec<T>::write(w, *v);
        else w.null();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static JsonResult<std::vector<T>> read(Reader& r) {
        std::vector<T> out;
        auto done = r.read_array("a sequence", [&]() -> JsonResult<void> {
            auto v = Codec<T>::read(r);
            if (!v) return fail(std::move(v).error());
            out.push_back(std::move(*v));
            return Ok{};
        });
        if (!done) return fail(std::move(done).error());
        return out;
    }
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const auto& element : v) {
            w.begin_element();
            Codec<T>::write(w, element);
        }
        w.end_array();
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static JsonResult<std::map<std::string, T>> read(Reader& r) {
        std::map<std::string, T> out;
        auto done = r.read_object("a map", [&](std::string&& key) -> JsonResult<void> {
            QV_TRY_VOID(r.expect_colon());
            auto v = Codec<T>::read(r);
            if (!v) return fail(std::move(v).error());
            out.insert_or_assign(std::move(key), std::move(*v));
            return Ok{};
        });
        if (!done) return fail(std::move(done).error());
        return out;
    }
    static void write(Writer& w, const std::map<std::string, T>& v) {
        w.begin_object();
        for (const auto& [k, element] : v) {
            w.key(k);
            Codec<T>::write(w, element);
        }
        w.end_object();
    }
};

template <class E>
std::string_view enum_name(E v) {
    for (const auto& [value, name] : EnumTraits<E>::values) {
        if (value == v) return name;
    }
    return {};
}

template <IsEnum E>
struct Codec<E> {
    static JsonResult<E> read(Reader& r) {
        auto s = r.read_string();
        if (!s) return fail(std::move(s).error());
        for (const auto& [value, name] : EnumTraits<E>::values) {
            if (name == *s) return value;
        }
        std::string expected;
        const auto& values = EnumTraits<E>::values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) expected += values.size() == 2 ? " or " : ", ";
            expected += fmt::format("`{}`", values[i].second);
        }
        std::string prefix = values.size() > 2 ? "expected one of " : "expected ";
        return fail(r.error_here(fmt::format("unknown variant `{}`, {}{}", *s, prefix, expected)));
    }
    static void write(Writer& w, E v) { w.string(enum_name(v)); }
};

template <IsRecord T>
struct Codec<T> {
    static constexpr auto& fields = RecordTraits<T>::fields;
    static constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(fields)>>;

    static JsonResult<T> read(Reader& r) {
        if (r.peek_non_blank() == '[') return read_positional(r);
        T out{};
        std::array<bool, count> seen{};
        const std::string expected = fmt::format("struct {}", RecordTraits<T>::name);
        auto done = r.read_object(expected, [&](std::string&& key) -> JsonResult<void> {
            std::optional<JsonResult<void>> result;
            for_each_field([&](const auto& f, std::size_t i) {
                if (result || !f.matches(key)) return;
                if (seen[i]) {
                    result = JsonResult<void>(fail(JsonError{
                        fmt::format("duplicate field `{}`", f.name)}));
                    return;
                }
                seen[i] = true;
                result = read_member(r, out, f);
            });
            if (result) return std::move(*result);
            QV_TRY_VOID(r.expect_colon());
            return r.skip_value();
        });
        if (!done) return fail(std::move(done).error());
        std::optional<JsonError> missing;
        for_each_field([&](const auto& f, std::size_t i) {
            if (!missing && f.required_by_key() && !seen[i]) {
                missing = r.error_here(fmt::format("missing field `{}`", f.name));
            }
        });
        if (missing) return fail(std::move(*missing));
        return out;
    }

    static void write(Writer& w, const T& v) {
        w.begin_object();
        for_each_field([&](const auto& f, std::size_t) {
            const auto& member = v.*(f.member);
            if constexpr (std::decay_t<decltype(f)>::is_optional_v) {
                if (f.skip_if_empty && !member) return;
            }
            w.key(f.name);
            Codec<std::decay_t<decltype(member)>>::write(w, member);
        });
        w.end_object();
    }

private:
    // The positional form: element i is field i; trailing fields with defaults may be left off.
    static JsonResult<T> read_positional(Reader& r) {
        T out{};
        const std::string expected = fmt::format("struct {}", RecordTraits<T>::name);
        QV_TRY_VOID(r.begin_seq(expected));
        bool first = true;
        bool ended = false;
        std::optional<JsonError> error;
        for_each_field([&](const auto& f, std::size_t i) {
            if (error) return;
            if (!ended) {
                auto more = r.next_element(first);
                if (!more) {
                    error = std::move(more).error();
                    return;
                }
                ended = !*more;
            }
            if (ended) {
                if (!f.has_default) {
                    error = JsonError{fmt::format("invalid length {}, expected {} with {} elements",
                                                  i, expected, count)};
                }
                return;
            }
            using Member = std::decay_t<decltype(out.*(f.member))>;
            auto v = Codec<Member>::read(r);
            if (!v) error = std::move(v).error();
            else out.*(f.member) = std::move(*v);
        });
        if (!error && !ended && r.reads_parsed_value()) {
            // As a parsed value the array has a length: more elements than fields fail on it.
            auto extra = r.skip_rest_of_seq(first);
            if (!extra) return fail(std::move(extra).error());
            if (*extra > 0) {
                return fail(JsonError{fmt::format(
                    "invalid length {}, expected fewer elements in array", count + *extra)});
            }
        }
        auto end = r.end_seq();
        if (error) return fail(r.fix_position(std::move(*error)));
        if (!end) return fail(std::move(end).error());
        return out;
    }

    template <class F>
    static JsonResult<void> read_member(Reader& r, T& out, const F& f) {
        QV_TRY_VOID(r.expect_colon());
        using Member = std::decay_t<decltype(out.*(f.member))>;
        auto v = Codec<Member>::read(r);
        if (!v) return fail(std::move(v).error());
        out.*(f.member) = std::move(*v);
        return Ok{};
    }

    template <class Fn>
    static void for_each_field(Fn&& fn) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (fn(std::get<I>(fields), I), ...);
        }(std::make_index_sequence<count>{});
    }
};

// Reads a whole text as one value of T; only white space may follow it.
template <class T>
JsonResult<T> from_json(std::string_view text, Reader::Source source = Reader::Source::Text) {
    Reader r(text, source);
    auto v = Codec<T>::read(r);
    if (!v) return v;
    QV_TRY_VOID(r.finish());
    return v;
}

// Reads a value already parsed into a tree (for example one part of a larger message).
template <class T>
JsonResult<T> from_json_value(const nlohmann::json& value) {
    Writer w;
    w.any(value);
    return from_json<T>(w.text(), Reader::Source::ParsedValue);
}

template <class T>
std::string to_json(const T& v) {
    Writer w(false);
    Codec<T>::write(w, v);
    return w.take();
}

template <class T>
std::string to_json_pretty(const T& v) {
    Writer w(true);
    Codec<T>::write(w, v);
    return w.take();
}

template <class T>
nlohmann::json to_json_value(const T& v) {
    return nlohmann::json::parse(to_json(v));
}

}  // namespace quorvane::json
