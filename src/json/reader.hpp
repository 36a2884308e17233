#pragma once
// A strict pull reader for JSON text. Its error texts and positions are part of the launcher's
// contract with the page (they are shown as they come), so they follow one fixed format:
// "invalid type: string \"8\", expected u32 at line 1 column 14", "missing field `ram_gb`", ...
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "json/json_error.hpp"

namespace quorvane::json {

template <class T>
using JsonResult = Result<T, JsonError>;

// A parsed JSON number, kept in the widest exact form.
struct Number {
    enum class Kind { Unsigned, Signed, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

class Reader {
public:
    static constexpr int max_depth = 128;

    // Where the text comes from. A value parsed before (and written again for this reader) has
    // a known length, so a positional record longer than its fields fails on that length, not
    // on the first character after its last field.
    enum class Source { Text, ParsedValue };

    explicit Reader(std::string_view text, Source source = Source::Text)
        : text_(text), source_(source) {}

    bool reads_parsed_value() const { return source_ == Source::ParsedValue; }

    // Typed reads. `expected` names the target type in error texts ("u32", "a string", ...).
    JsonResult<bool> read_bool();
    JsonResult<std::string> read_string();
    JsonResult<Number> read_number(std::string_view expected);
    // Consumes a null and returns true, or returns false without consuming anything else.
    JsonResult<bool> read_null();
    JsonResult<void> skip_value();
    JsonResult<nlohmann::json> read_any();

    // Reads an object; `on_key` is called with each key and must call expect_colon() and then
    // read (or skip) its value.
    // Errors raised inside get the position where reading stopped.
    JsonResult<void> read_object(std::string_view expected,
                                 const std::function<JsonResult<void>(std::string&&)>& on_key);
    // Reads an array; `on_element` must read one element.
    JsonResult<void> read_array(std::string_view expected,
                                const std::function<JsonResult<void>()>& on_element);

    JsonResult<void> expect_colon();

    // Element-by-element reading of an array, for records in their positional form:
    // begin_seq, then next_element before each element (false at the closing bracket; `first`
    // starts true and is kept by the caller), then end_seq, which refuses further elements.
    JsonResult<void> begin_seq(std::string_view expected);
    JsonResult<bool> next_element(bool& first);
    // Skips the elements left before the closing bracket and counts them.
    JsonResult<std::size_t> skip_rest_of_seq(bool& first);
    JsonResult<void> end_seq();
    int peek_non_blank() { return skip_whitespace(); }
    // Where the reader stands, and going back there: for a value whose meaning depends on a
    // member that may come after the others (the tag of an internally tagged record).
    std::size_t offset() const { return index_; }
    void rewind(std::size_t offset) { index_ = offset; }

    // After the top-level value: only white space may follow.
    JsonResult<void> finish();

    // Positions an error that has none, at the current place.
    JsonError fix_position(JsonError error) const;
    JsonError error_here(std::string message) const;     // at the last consumed character
    JsonError error_at_peek(std::string message) const;  // at the next character

    // The error for a value of the wrong JSON type: reads the offending value to describe it.
    JsonError invalid_type(std::string_view expected);
    static JsonError invalid_value_unsigned(std::uint64_t v, std::string_view expected);
    static JsonError invalid_value_signed(std::int64_t v, std::string_view expected);
    static JsonError invalid_type_float(double v, std::string_view expected);

private:
    int peek_or_eof();  // -1 at the end
    int skip_whitespace();
    void eat() { ++index_; }
    JsonResult<void> parse_ident(std::string_view rest);
    JsonResult<std::string> parse_string_body();
    JsonResult<void> parse_escape(std::string& out);
    JsonResult<std::uint16_t> parse_hex4();
    JsonResult<Number> parse_number_body(bool positive);
    JsonResult<double> parse_float_tail(std::size_t start);
    JsonResult<void> end_object();
    JsonResult<void> enter();

    std::string_view text_;
    Source source_;
    std::size_t index_ = 0;
    int remaining_depth_ = max_depth;
};

// A whole text as one JSON value: only white space may follow it.
JsonResult<nlohmann::json> parse_value(std::string_view text);

// Rust-style display of a float in error texts: plain decimal, always with a decimal point.
std::string float_display(double v);
// Rust-style debug quoting of a string in error texts.
std::string debug_quote(std::string_view s);

}  // namespace quorvane::json
