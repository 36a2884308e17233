#pragma once
// JSON text writer: compact (no blanks) or pretty (two-space indent, ": " after keys, "[]" and
// "{}" for empty containers). Floats are written in their shortest round-trip form.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quorvane::json {

class Writer {
public:
    explicit Writer(bool pretty = false) : pretty_(pretty) {}

    void null();
    void boolean(bool v);
    void number(std::uint64_t v);
    void number(std::int64_t v);
    void number(double v);
    void number(float v);
    void string(std::string_view v);
    void any(const nlohmann::json& v);

    void begin_object();
    void key(std::string_view k);
    void end_object();
    void begin_array();
    void begin_element();
    void end_array();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void newline_indent();

    std::string out_;
    bool pretty_;
    int indent_ = 0;
    bool has_value_ = false;
    bool first_ = true;
};

// Quoted JSON string with the standard escapes; everything else is written as UTF-8.
void append_json_string(std::string& out, std::string_view v);
// Shortest round-trip text of a float, with ".0" on whole numbers and exponents as in "1e20".
std::string format_float(double v);
std::string format_float(float v);

}  // namespace quorvane::json
