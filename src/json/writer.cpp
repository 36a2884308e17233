#include "json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quorvane::json {

void append_json_string(std::string& out, std::string_view v) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : v) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

namespace {

// Lays out shortest digits the way the JSON writer of our peers does: plain decimal for
// moderate exponents, "d.ddde-7" style otherwise; whole numbers get ".0".
std::string layout_float(std::string_view scientific, int max_plain_exponent) {
    std::string out;
    if (!scientific.empty() && scientific.front() == '-') {
        out += '-';
        scientific.remove_prefix(1);
    }
    auto e_pos = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e_pos);
    int exponent = std::atoi(std::string(scientific.substr(e_pos + 1)).c_str());
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }
    int length = static_cast<int>(digits.size());
    int kk = exponent + 1;  // position of the decimal point relative to the digits
    if (length <= kk && kk <= max_plain_exponent) {
        out += digits;
        out.append(static_cast<std::size_t>(kk - length), '0');
        out += ".0";
    } else if (0 < kk && kk <= max_plain_exponent) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (-5 < kk && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

template <class F>
std::string format_any_float(F v, int max_plain_exponent) {
    if (!std::isfinite(v)) return "null";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return layout_float(std::string_view(buf, static_cast<std::size_t>(end - buf)),
                        max_plain_exponent);
}

}  // namespace

std::string format_float(double v) { return format_any_float(v, 16); }
std::string format_float(float v) { return format_any_float(v, 13); }

void Writer::newline_indent() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent_) * 2, ' ');
}


void Writer::null() { out_ += "null"; }
void Writer::boolean(bool v) { out_ += v ? "true" : "false"; }
void Writer::number(std::uint64_t v) { out_ += std::to_string(v); }
void Writer::number(std::int64_t v) { out_ += std::to_string(v); }
void Writer::number(double v) { out_ += format_float(v); }
void Writer::number(float v) { out_ += format_float(v); }
void Writer::string(std::string_view v) { append_json_string(out_, v); }

void Writer::begin_object() {
    ++indent_;
    has_value_ = false;
    first_ = true;
    out_ += '{';
}

void Writer::key(std::string_view k) {
    if (!first_) out_ += ',';
    if (pretty_) newline_indent();
    first_ = false;
    append_json_string(out_, k);
    out_ += pretty_ ? ": " : ":";
    has_value_ = true;
}

void Writer::end_object() {
    --indent_;
    if (pretty_ && has_value_) newline_indent();
    out_ += '}';
    has_value_ = true;
    first_ = false;
}

void Writer::begin_array() {
    ++indent_;
    has_value_ = false;
    first_ = true;
    out_ += '[';
}

void Writer::begin_element() {
    if (!first_) out_ += ',';
    if (pretty_) newline_indent();
    first_ = false;
    has_value_ = true;
}

void Writer::end_array() {
    --indent_;
    if (pretty_ && has_value_) newline_indent();
    out_ += ']';
    has_value_ = true;
    first_ = false;
}

void Writer::any(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded: null(); break;
        case nlohmann::json::value_t::boolean: boolean(v.get<bool>()); break;
        case nlohmann::json::value_t::number_unsigned: number(v.get<std::uint64_t>()); break;
        case nlohmann::json::value_t::number_integer: number(v.get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_float: number(v.get<double>()); break;
        case nlohmann::json::value_t::string: string(v.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::binary: null(); break;
        case nlohmann::json::value_t::array:
            begin_array();
            for (const auto& element : v) {
                begin_element();
                any(element);
            }
            end_array();
            break;
        case nlohmann::json::value_t::object:
            begin_object();
            for (const auto& [k, element] : v.items()) {
                key(k);
                any(element);
            }
            end_object();
            break;
    }
}

}  // namespace quorvane::json
