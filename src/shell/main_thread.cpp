/*
 * Remembers one thread's id so that the shell can tell whether code runs on it.
 */
#include "shell/main_thread.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quorvane::shell {

namespace {

// Until note_main_thread stores an id this matches no running thread, so on_main_thread answers
// false.
std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void note_main_thread() {
    main_thread_id.store(std::this_thread::get_id());
}

bool on_main_thread() {
    return main_thread_id.load() == std::this_thread::get_id();
}

void expect_main_thread([[maybe_unused]] const char* where) {
#ifndef NDEBUG
    if (!on_main_thread()) {
        std::fprintf(stderr, "%s called off the main thread\n", where);
        std::abort();
    }
#endif
}

}  // namespace quorvane::shell
