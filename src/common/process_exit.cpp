#include "common/process_exit.hpp"

#include <cstdio>
#include <cstdlib>

#include "common/sanitizer_build.hpp"
#ifdef QUORVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace quorvane {

void end_process_now(int code) {
    std::fflush(nullptr);
#ifdef QUORVANE_LEAK_CHECKED
    // _Exit skips the check LeakSanitizer runs at exit. Here what the process still uses is
    // reachable from its threads' stacks and its globals, so only a block dropped is reported.
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

}  // namespace quorvane
