#pragma once
// The app origin "quorvane://app/": the embedded page files, served with their MIME types and the
// content-security policy.
#include <webkit2/webkit2.h>

#include "shell/embedded_files.hpp"

namespace quorvane::shell {

inline constexpr const char* page_scheme = "quorvane";
inline constexpr const char* app_origin = "quorvane://app";
inline constexpr const char* app_entry_uri = "quorvane://app/";

// True for addresses of the app origin (scheme and host exactly).
bool is_app_uri(const char* uri);

// Registers the scheme on the context as secure and CORS-enabled. `files` must outlive it.
void register_page_scheme(WebKitWebContext* context, const EmbeddedFileSet* files);

}  // namespace quorvane::shell
