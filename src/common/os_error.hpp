#pragma once
#include <string>
#include <system_error>

namespace quorvane {

// The display text of an operating-system error: "<message> (os error <code>)".
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

}  // namespace quorvane
