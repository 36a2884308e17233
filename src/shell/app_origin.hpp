#pragma once
// The app origin "quorvane://app/": where the embedded page lives, and the one origin whose page
// may navigate and talk to the native side.
namespace quorvane::shell {

inline constexpr const char* page_scheme = "quorvane";
inline constexpr const char* app_origin = "quorvane://app";
inline constexpr const char* app_entry_uri = "quorvane://app/";

// True for addresses of the app origin: our scheme and the host "app" exactly, with no port and
// no user part.
bool is_app_uri(const char* uri);

}  // namespace quorvane::shell
