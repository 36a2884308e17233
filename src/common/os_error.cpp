#include "common/os_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace quorvane {

std::string os_error_text(int code) {
    char buf[256];
    // The GNU variant may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buf, sizeof buf);
    return fmt::format("{} (os error {})", message, code);
}

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message();
}

}  // namespace quorvane
