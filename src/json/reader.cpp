#include "json/reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quorvane::json {

namespace {

struct Position {
    std::size_t line, column;
};

Position position_of(std::string_view text, std::size_t index) {
    Position p{1, 0};
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 0;
        } else {
            ++p.column;
        }
    }
    return p;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string JsonError::text() const {
    if (!has_position()) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

std::string float_display(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, ec == std::errc{} ? end : buf);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string debug_quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

JsonError Reader::error_here(std::string message) const {
    auto p = position_of(text_, index_);
    return {std::move(message), p.line, p.column};
}

JsonError Reader::error_at_peek(std::string message) const {
    auto p = position_of(text_, std::min(text_.size(), index_ + 1));
    return {std::move(message), p.line, p.column};
}

JsonError Reader::fix_position(JsonError error) const {
    if (error.has_position()) return error;
    return error_here(std::move(error.message));
}

int Reader::peek_or_eof() {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
}

int Reader::skip_whitespace() {
    while (index_ < text_.size()) {
        char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
        ++index_;
    }
    return peek_or_eof();
}

JsonResult<void> Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) return fail(error_here("EOF while parsing a value"));
        char c = text_[index_++];
        if (c != expected) return fail(error_here("expected ident"));
    }
    return Ok{};
}

JsonResult<std::uint16_t> Reader::parse_hex4() {
    std::uint16_t v = 0;
    for (int k = 0; k < 4; ++k) {
        if (index_ >= text_.size()) return fail(error_here("EOF while parsing a string"));
        char c = text_[index_++];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return fail(error_here("invalid escape"));
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

JsonResult<void> Reader::parse_escape(std::string& out) {
    if (index_ >= text_.size()) return fail(error_here("EOF while parsing a string"));
    char c = text_[index_++];
    switch (c) {
        case '"': out += '"'; return Ok{};
        case '\\': out += '\\'; return Ok{};
        case '/': out += '/'; return Ok{};
        case 'b': out += '\b'; return Ok{};
        case 'f': out += '\f'; return Ok{};
        case 'n': out += '\n'; return Ok{};
        case 'r': out += '\r'; return Ok{};
        case 't': out += '\t'; return Ok{};
        case 'u': break;
        default: return fail(error_here("invalid escape"));
    }
    auto first = parse_hex4();
    if (!first) return fail(std::move(first).error());
    std::uint32_t cp = *first;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(error_here("lone leading surrogate in hex escape"));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (index_ + 1 >= text_.size() || text_[index_] != '\\' || text_[index_ + 1] != 'u') {
            if (index_ < text_.size()) ++index_;
            return fail(error_here("unexpected end of hex escape"));
        }
        index_ += 2;
        auto second = parse_hex4();
        if (!second) return fail(std::move(second).error());
        if (*second < 0xDC00 || *second > 0xDFFF) {
            return fail(error_here("lone leading surrogate in hex escape"));
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(out, cp);
    return Ok{};
}

// After the opening quotation mark.
JsonResult<std::string> Reader::parse_string_body() {
    std::string out;
    while (true) {
        if (index_ >= text_.size()) return fail(error_here("EOF while parsing a string"));
        unsigned char c = static_cast<unsigned char>(text_[index_]);
        if (c == '"') {
            ++index_;
            return out;
        }
        if (c == '\\') {
            ++index_;
            QV_TRY_VOID(parse_escape(out));
            continue;
        }
        if (c < 0x20) {
            ++index_;
            return fail(error_here("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        out += static_cast<char>(c);
        ++index_;
    }
}

// Digits after the integer part: fraction and exponent. `start` is where the number began.
JsonResult<double> Reader::parse_float_tail(std::size_t start) {
    if (peek_or_eof() == '.') {
        eat();
        bool any = false;
        while (is_digit(peek_or_eof())) {
            eat();
            any = true;
        }
        if (!any) {
            return fail(error_at_peek(index_ < text_.size() ? "invalid number"
                                                            : "EOF while parsing a value"));
        }
    }
    if (peek_or_eof() == 'e' || peek_or_eof() == 'E') {
        eat();
        if (peek_or_eof() == '+' || peek_or_eof() == '-') eat();
        if (index_ >= text_.size()) return fail(error_here("EOF while parsing a value"));
        if (!is_digit(peek_or_eof())) {
            eat();
            return fail(error_here("invalid number"));
        }
        while (is_digit(peek_or_eof())) eat();
    }
    std::string digits(text_.substr(start, index_ - start));
    double v = std::strtod(digits.c_str(), nullptr);
    if (std::isinf(v)) return fail(error_here("number out of range"));
    return v;
}

// After an optional minus sign.
JsonResult<Number> Reader::parse_number_body(bool positive) {
    std::size_t start = positive ? index_ : index_ - 1;
    if (index_ >= text_.size()) return fail(error_here("EOF while parsing a value"));
    char first = text_[index_++];
    if (!is_digit(first)) return fail(error_here("invalid number"));
    bool overflow = false;
    std::uint64_t significand = static_cast<std::uint64_t>(first - '0');
    if (first == '0') {
        if (is_digit(peek_or_eof())) return fail(error_at_peek("invalid number"));
    } else {
        while (is_digit(peek_or_eof())) {
            auto digit = static_cast<std::uint64_t>(peek_or_eof() - '0');
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                overflow = true;
            } else if (!overflow) {
                significand = significand * 10 + digit;
            }
            eat();
        }
    }
    int next = peek_or_eof();
    if (overflow || next == '.' || next == 'e' || next == 'E') {
        auto f = parse_float_tail(start);
        if (!f) return fail(std::move(f).error());
        return Number{Number::Kind::Float, 0, 0, *f};
    }
    if (positive) return Number{Number::Kind::Unsigned, significand, 0, 0};
    // -0 and values below the signed range become floats.
    if (significand == 0 || significand > static_cast<std::uint64_t>(1) << 63) {
        return Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    }
    auto neg = static_cast<std::int64_t>(0 - significand);
    return Number{Number::Kind::Signed, 0, neg, 0};
}

JsonError Reader::invalid_value_unsigned(std::uint64_t v, std::string_view expected) {
    return {fmt::format("invalid value: integer `{}`, expected {}", v, expected)};
}

JsonError Reader::invalid_value_signed(std::int64_t v, std::string_view expected) {
    return {fmt::format("invalid value: integer `{}`, expected {}", v, expected)};
}

JsonError Reader::invalid_type_float(double v, std::string_view expected) {
    return {fmt::format("invalid type: floating point `{}`, expected {}", float_display(v),
                        expected)};
}

JsonError Reader::invalid_type(std::string_view expected) {
    std::string unexpected;
    switch (peek_or_eof()) {
        case 'n': {
            eat();
            if (auto r = parse_ident("ull"); !r) return std::move(r).error();
            unexpected = "null";
            break;
        }
        case 't': {
            eat();
            if (auto r = parse_ident("rue"); !r) return std::move(r).error();
            unexpected = "boolean `true`";
            break;
        }
        case 'f': {
            eat();
            if (auto r = parse_ident("alse"); !r) return std::move(r).error();
            unexpected = "boolean `false`";
            break;
        }
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            bool positive = peek_or_eof() != '-';
            if (!positive) eat();
            auto n = parse_number_body(positive);
            if (!n) return std::move(n).error();
            switch (n->kind) {
                case Number::Kind::Unsigned: unexpected = fmt::format("integer `{}`", n->u); break;
                case Number::Kind::Signed: unexpected = fmt::format("integer `{}`", n->i); break;
                case Number::Kind::Float:
                    unexpected = fmt::format("floating point `{}`", float_display(n->f));
                    break;
            }
            break;
        }
        case '"': {
            eat();
            auto s = parse_string_body();
            if (!s) return std::move(s).error();
            unexpected = "string " + debug_quote(*s);
            break;
        }
        case '[': unexpected = "sequence"; break;
        case '{': unexpected = "map"; break;
        default: return error_at_peek("expected value");
    }
    return error_here(fmt::format("invalid type: {}, expected {}", unexpected, expected));
}

JsonResult<bool> Reader::read_bool() {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c == 't' || c == 'f') {
        eat();
        auto r = parse_ident(c == 't' ? "rue" : "alse");
        if (!r) return fail(std::move(r).error());
        return c == 't';
    }
    return fail(invalid_type("a boolean"));
}

JsonResult<std::string> Reader::read_string() {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c == '"') {
        eat();
        return parse_string_body();
    }
    return fail(invalid_type("a string"));
}

JsonResult<Number> Reader::read_number(std::string_view expected) {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c == '-') {
        eat();
        return parse_number_body(false);
    }
    if (is_digit(c)) return parse_number_body(true);
    return fail(invalid_type(expected));
}

JsonResult<bool> Reader::read_null() {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c != 'n') return false;
    eat();
    QV_TRY_VOID(parse_ident("ull"));
    return true;
}

JsonResult<void> Reader::enter() {
    if (--remaining_depth_ == 0) return fail(error_at_peek("recursion limit exceeded"));
    return Ok{};
}

JsonResult<void> Reader::end_object() {
    switch (skip_whitespace()) {
        case '}': eat(); return Ok{};
        case ',': return fail(error_at_peek("trailing comma"));
        case -1: return fail(error_at_peek("EOF while parsing an object"));
        default: return fail(error_at_peek("trailing characters"));
    }
}

JsonResult<void> Reader::end_seq() {
    ++remaining_depth_;
    switch (skip_whitespace()) {
        case ']': eat(); return Ok{};
        case ',':
            eat();
            if (skip_whitespace() == ']') return fail(error_at_peek("trailing comma"));
            return fail(error_at_peek("trailing characters"));
        case -1: return fail(error_at_peek("EOF while parsing a list"));
        default: return fail(error_at_peek("trailing characters"));
    }
}

JsonResult<void> Reader::begin_seq(std::string_view expected) {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c != '[') return fail(invalid_type(expected));
    QV_TRY_VOID(enter());
    eat();
    return Ok{};
}

JsonResult<bool> Reader::next_element(bool& first) {
    int p = skip_whitespace();
    if (p == ']') return false;
    if (p < 0) return fail(error_at_peek("EOF while parsing a list"));
    if (!first) {
        if (p != ',') return fail(error_at_peek("expected `,` or `]`"));
        eat();
        p = skip_whitespace();
        if (p == ']') return fail(error_at_peek("trailing comma"));
    }
    first = false;
    if (p < 0) return fail(error_at_peek("EOF while parsing a value"));
    return true;
}

JsonResult<std::size_t> Reader::skip_rest_of_seq(bool& first) {
    std::size_t count = 0;
    for (;;) {
        auto more = next_element(first);
        if (!more) return fail(std::move(more).error());
        if (!*more) return count;
        QV_TRY_VOID(skip_value());
        ++count;
    }
}

JsonResult<void> Reader::read_object(
    std::string_view expected, const std::function<JsonResult<void>(std::string&&)>& on_key) {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    if (c != '{') return fail(invalid_type(expected));
    QV_TRY_VOID(enter());
    eat();
    auto body = [&]() -> JsonResult<void> {
        bool first = true;
        while (true) {
            int p = skip_whitespace();
            if (p == '}') return Ok{};
            if (p < 0) return fail(error_at_peek("EOF while parsing an object"));
            if (p == ',' && !first) {
                eat();
                p = skip_whitespace();
            } else if (!first) {
                return fail(error_at_peek("expected `,` or `}`"));
            }
            first = false;
            if (p == '}') return fail(error_at_peek("trailing comma"));
            if (p < 0) return fail(error_at_peek("EOF while parsing a value"));
            if (p != '"') return fail(error_at_peek("key must be a string"));
            eat();
            auto key = parse_string_body();
            if (!key) return fail(std::move(key).error());
            auto key_result = on_key(std::move(*key));
            if (!key_result) return key_result;
        }
    };
    auto result = body();
    // The closing brace is read even after an error, so that an error without a position is
    // placed where the object ends, as for a missing field.
    auto end = end_object();
    ++remaining_depth_;
    if (!result) return fail(fix_position(std::move(result).error()));
    if (!end) return end;
    return Ok{};
}

JsonResult<void> Reader::read_array(std::string_view expected,
                                    const std::function<JsonResult<void>()>& on_element) {
    QV_TRY_VOID(begin_seq(expected));
    auto body = [&]() -> JsonResult<void> {
        bool first = true;
        while (true) {
            auto more = next_element(first);
            if (!more) return fail(std::move(more).error());
            if (!*more) return Ok{};
            auto r = on_element();
            if (!r) return r;
        }
    };
    auto result = body();
    auto end = end_seq();
    if (!result) return fail(fix_position(std::move(result).error()));
    if (!end) return end;
    return Ok{};
}

// Object values are parsed before a value is needed, so the record layer can skip what it does
// not know while still refusing malformed text.
JsonResult<nlohmann::json> Reader::read_any() {
    int c = skip_whitespace();
    if (c < 0) return fail(error_at_peek("EOF while parsing a value"));
    switch (c) {
        case 'n': eat(); QV_TRY_VOID(parse_ident("ull")); return nlohmann::json(nullptr);
        case 't': eat(); QV_TRY_VOID(parse_ident("rue")); return nlohmann::json(true);
        case 'f': eat(); QV_TRY_VOID(parse_ident("alse")); return nlohmann::json(false);
        case '"': {
            eat();
            auto s = parse_string_body();
            if (!s) return fail(std::move(s).error());
            return nlohmann::json(std::move(*s));
        }
        case '[': {
            nlohmann::json arr = nlohmann::json::array();
            QV_TRY_VOID(read_array("any valid JSON value", [&]() -> JsonResult<void> {
                auto v = read_any();
                if (!v) return fail(std::move(v).error());
                arr.push_back(std::move(*v));
                return Ok{};
            }));
            return arr;
        }
        case '{': {
            nlohmann::json obj = nlohmann::json::object();
            QV_TRY_VOID(read_object("any valid JSON value", [&](std::string&& key) -> JsonResult<void> {
                QV_TRY_VOID(expect_colon());
                auto v = read_any();
                if (!v) return fail(std::move(v).error());
                obj[std::move(key)] = std::move(*v);
                return Ok{};
            }));
            return obj;
        }
        default: break;
    }
    if (c == '-' || is_digit(c)) {
        auto n = read_number("any valid JSON value");
        if (!n) return fail(std::move(n).error());
        switch (n->kind) {
            case Number::Kind::Unsigned: return nlohmann::json(n->u);
            case Number::Kind::Signed: return nlohmann::json(n->i);
            case Number::Kind::Float: return nlohmann::json(n->f);
        }
    }
    return fail(error_at_peek("expected value"));
}

JsonResult<void> Reader::skip_value() {
    auto v = read_any();
    if (!v) return fail(std::move(v).error());
    return Ok{};
}

JsonResult<void> Reader::expect_colon() {
    switch (skip_whitespace()) {
        case ':': eat(); return Ok{};
        case -1: return fail(error_at_peek("EOF while parsing an object"));
        default: return fail(error_at_peek("expected `:`"));
    }
}

JsonResult<void> Reader::finish() {
    if (skip_whitespace() >= 0) return fail(error_at_peek("trailing characters"));
    return Ok{};
}

JsonResult<nlohmann::json> parse_value(std::string_view text) {
    Reader reader(text);
    auto value = reader.read_any();
    if (!value) return value;
    QV_TRY_VOID(reader.finish());
    return value;
}

}  // namespace quorvane::json
