// The benchmark's local checks of an unchanged client folder.
#include <iostream>

#include "bench_common.hpp"

namespace quorvane::bench {

int run_check_command(const std::string& command, const Args&) {
    std::cerr << "unknown command " << command << "\n";
    return 2;
}

}  // namespace quorvane::bench
