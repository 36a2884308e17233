#pragma once
// The launcher's own version ("0.1.113"), fixed when the program is linked.
#include <string_view>

namespace quorvane::build {

std::string_view app_version();

}  // namespace quorvane::build
