#pragma once
#include <cstddef>
#include <string_view>

namespace quorvane {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Length of a trailing sequence that is the start of a character cut short (0 when the bytes
// end on a character boundary or in bytes that can never become valid): what a reader of a
// growing file keeps for its next read.
std::size_t incomplete_utf8_tail(std::string_view bytes);

// The text of an invalid-UTF-8 read, as the launcher reports it.
inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

}  // namespace quorvane
