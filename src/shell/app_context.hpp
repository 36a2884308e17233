#pragma once
// The read-only record the shell starts with: identity and the embedded page files.
#include <string_view>

#include "common/result.hpp"
#include "shell/embedded_files.hpp"

namespace quorvane::shell {

struct AppContext {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;  // keys the single-instance guard and the web view's data folder
    EmbeddedFileSet files;
};

AppContext generate_context(EmbeddedFileSet files);

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. The error is
// the report for standard error.
Result<AppContext, std::string> generate_context_on_thread(EmbeddedFileSet files);

}  // namespace quorvane::shell
