#pragma once
// Deflate64 (zip method 9): deflate with a 64 KiB window, length code 285 carrying 16 extra bits
// and the distance codes 30 and 31. No packaged library decodes it, so this is a small inflater
// of our own. It also decodes plain deflate, which lets the tests hold it against zlib.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/result.hpp"

namespace quorvane::archive {

enum class InflateMode { deflate, deflate64 };

// Fills the buffer with compressed bytes and returns how many; 0 means the input has ended.
using InflateSource = std::function<Result<std::size_t, std::string>(std::span<std::uint8_t>)>;
// Takes the next decompressed bytes; an error stops decoding and is returned as it is.
using InflateSink = std::function<Result<void, std::string>(std::span<const std::uint8_t>)>;

// Decodes one whole stream, up to the end of its final block, and returns the number of bytes
// it produced. Bytes after the final block are left unread.
Result<std::uint64_t, std::string> inflate_stream(InflateMode mode, const InflateSource& source,
                                                  const InflateSink& sink);

}  // namespace quorvane::archive
