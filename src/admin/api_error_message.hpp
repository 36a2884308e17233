#pragma once
#include <string>
#include <string_view>

namespace quorvane::admin {

// The panel's message for one of the site's administration error codes; any other code, the
// empty one included, is returned as it is.
std::string api_error_message(std::string_view code);

}  // namespace quorvane::admin
