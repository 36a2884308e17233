/*
 * Reads the system clock as whole seconds since 1970, turning a negative count into 0.
 */
#include "common/unix_time.hpp"

#include <chrono>

namespace quorvane {

std::int64_t unix_now() {
    using namespace std::chrono;
    const auto since = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return since < 0 ? 0 : since;
}

}  // namespace quorvane
