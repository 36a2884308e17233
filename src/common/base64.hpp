#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Standard Base64 with "=" padding.
std::string base64_encode(std::string_view bytes);
// Strict standard Base64: length a multiple of 4, padding only at the end and canonical
// (unused bits zero), no white space or other characters. Empty when the text is not that.
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace quorvane
