#pragma once
// The wall clock in the form files, logs and servers exchange.
#include <cstdint>

namespace quorvane {

// Unix seconds of the system clock (0 before 1970).
std::int64_t unix_now();

}  // namespace quorvane
