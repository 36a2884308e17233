#pragma once
#include <string>
#include <string_view>

namespace quorvane {

// Lower-cases UTF-8 text by the full Unicode lower-case mapping of each character (root locale,
// so no language-specific rules), not only A to Z.
std::string unicode_lower(std::string_view text);

}  // namespace quorvane
