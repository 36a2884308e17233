#pragma once
// Serves the app origin to WebKit: the embedded page files with their MIME types and the
// content-security policy.
#include <webkit2/webkit2.h>

#include "shell/embedded_files.hpp"

namespace quorvane::shell {

// Registers the scheme on the context as secure and CORS-enabled. `files` must outlive it.
void register_page_scheme(WebKitWebContext* context, const EmbeddedFileSet* files);

}  // namespace quorvane::shell
