#pragma once
// The window's toolkit and its page engine are used from the main (event-loop) thread only;
// everything else hands its work over with a post to the main loop.
namespace quorvane::shell {

// Records the calling thread as the main thread (once, before the event loop starts).
void note_main_thread();
bool on_main_thread();
// In debug builds, ends the process with a message naming `where` when called on another
// thread; nothing in release builds.
void expect_main_thread(const char* where);

}  // namespace quorvane::shell
