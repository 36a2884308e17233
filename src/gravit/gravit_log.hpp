#pragma once
#include <string_view>

namespace quorvane::gravit {

// Writes "[gravit] <line>" and a line feed to standard error; dropped without error when the
// process has no standard error attached. Never pass a secret.
void gravit_log(std::string_view line);

}  // namespace quorvane::gravit
