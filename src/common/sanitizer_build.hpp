#pragma once
// QUORVANE_LEAK_CHECKED is defined in builds with AddressSanitizer (scripts/sanitize.sh), where
// LeakSanitizer looks for leaks when the process ends.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_LEAK_CHECKED 1
#endif
#endif
