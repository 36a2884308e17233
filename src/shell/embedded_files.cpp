#include "shell/embedded_files.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace quorvane::shell {

const EmbeddedFile* EmbeddedFileSet::find(std::string_view path) const {
    if (count == 0) return nullptr;
    const EmbeddedFile* end = files + count;
    const EmbeddedFile* it = std::lower_bound(
        files, end, path, [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
    return it != end && it->path == path ? it : nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::string out;
    std::size_t available_in = file.size;
    const uint8_t* next_in = file.data;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t old_size = out.size();
        out.resize(old_size + std::max<std::size_t>(64 * 1024, file.size * 2));
        std::size_t available_out = out.size() - old_size;
        uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data() + old_size);
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        out.resize(out.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

}  // namespace quorvane::shell
