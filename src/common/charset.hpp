#pragma once
// Decoding a response body to UTF-8 by the character set its Content-Type names, with the
// labels of the WHATWG Encoding Standard. Malformed input becomes U+FFFD; nothing fails.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The "charset" parameter of a Content-Type value, unquoted; none when there is none.
std::optional<std::string> content_type_charset(std::string_view content_type);

// The encoding's name for a label (case-insensitive, surrounding ASCII white space ignored), for
// example "windows-1251" for "cp1251"; none for a label the standard does not define.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// Decodes `bytes`: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) chooses the encoding and is
// dropped; otherwise the encoding of `label`, UTF-8 when there is no label or an unknown one.
std::string decode_text(std::string_view bytes, std::optional<std::string_view> label);

}  // namespace quorvane
