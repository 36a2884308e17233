#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string_view trim(std::string_view text);
// ASCII letters A-Z to lower case; every other byte unchanged.
std::string ascii_lower(std::string_view text);
// Removes every trailing "/".
std::string_view strip_trailing_slashes(std::string_view text);
// An unsigned 32-bit decimal: digits only after one optional leading "+"; none otherwise.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);
// Valid UTF-8 as it is; each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quorvane
