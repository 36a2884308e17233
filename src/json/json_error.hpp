#pragma once
#include <cstddef>
#include <string>

namespace quorvane::json {

// An error of the JSON reader or writer. Errors raised above the tokenizer (a missing field, a
// duplicate key) carry no position yet; the reader gives them the position where it stands when
// they pass back through it, so every error the caller sees names where reading stopped.
struct JsonError {
    std::string message;
    std::size_t line = 0;  // 0: no position yet
    std::size_t column = 0;

    bool has_position() const { return line != 0; }
    // "<message> at line L column C", or the bare message when there is no position.
    std::string text() const;
};

}  // namespace quorvane::json
