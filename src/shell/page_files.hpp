#pragma once
// How a request of the page for a path of the app origin is answered from the embedded files.
#include <optional>
#include <string>
#include <string_view>

#include "shell/embedded_files.hpp"

namespace quorvane::shell {

// The serving rule: one trailing "/" and then one leading "/" are removed, an empty path becomes
// "index.html"; then the path itself, the path + ".html", the path + "/index.html" and finally
// "index.html" are tried. Null only when the set has no entry document either.
const EmbeddedFile* resolve_page_file(const EmbeddedFileSet& files, std::string_view path);

// MIME type by the file name's extension (lower-case match); octet-stream when unknown.
std::string_view mime_type_for(std::string_view path);

// The content-security policy sent with every page file.
std::string_view content_security_policy();

}  // namespace quorvane::shell
