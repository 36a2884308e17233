#pragma once
// The front end's built files, embedded in the launcher as brotli streams at build time and looked
// up by path. The table is generated (cmake/EmbedUi.cmake) and linked into the launcher only, so
// the core library and its tests do not carry the assets.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

struct EmbeddedFile {
    std::string_view path;  // "/" + path inside the built folder, "/" separated
    const unsigned char* data;  // one brotli stream
    std::size_t size;
};

// A table sorted by path.
struct EmbeddedFileSet {
    const EmbeddedFile* files = nullptr;
    std::size_t count = 0;

    const EmbeddedFile* find(std::string_view path) const;
};

// Defined by the generated source.
EmbeddedFileSet embedded_ui_files();

// Decompresses one stream; empty when it is corrupt.
std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace quorvane::shell
