/*
 * Maps a requested path to an embedded file, a file name to its MIME type, and supplies the policy
 * text for the answers. All three work without state; returned file pointers come from the set
 * passed in.
 */
#include "shell/page_files.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace quorvane::shell {

// For "/docs/" the name becomes "docs", and "/docs", "/docs.html" and "/docs/index.html" are tried
// in that order. A lone "/" is emptied by the first removal and becomes "index.html".
const EmbeddedFile* resolve_page_file(const EmbeddedFileSet& files, std::string_view path) {
    if (path.ends_with('/')) path.remove_suffix(1);
    if (path.starts_with('/')) path.remove_prefix(1);
    std::string p(path.empty() ? std::string_view("index.html") : path);
    for (const std::string& key : {"/" + p, "/" + p + ".html", "/" + p + "/index.html"}) {
        if (const EmbeddedFile* f = files.find(key)) return f;
    }
    // An unknown path gets the entry document too, so a misspelt script name yields HTML, not
    // null.
    return files.find("/index.html");
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".txt", "text/plain"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
    }};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string ext;
    // Starts at the last dot, so "app.js.MAP" gives ".map". The cast matters because tolower is
    // undefined for negative char values.
    for (char c : path.substr(dot)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [e, type] : types) {
        if (e == ext) return type;
    }
    return "application/octet-stream";
}

std::string_view content_security_policy() {
    // Everything from the app origin only; no frames, plug-ins or form posts. Inline style stays
    // allowed because the entry document carries its boot splash style inline.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob:; font-src 'self'; connect-src 'self'; media-src 'self' blob:; "
           "object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; "
           "frame-ancestors 'none'; base-uri 'self'; form-action 'none'";
}

}  // namespace quorvane::shell
