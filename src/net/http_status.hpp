#pragma once
// The status codes of the HTTP status code registry with their reason phrases.
#include <string_view>

namespace quorvane::net {

// "Not Found" for 404; empty for a code without a registered phrase.
std::string_view standard_reason_phrase(unsigned status);

}  // namespace quorvane::net
