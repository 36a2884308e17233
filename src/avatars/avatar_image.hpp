#pragma once
// Turns a player's picture into the stored avatar: a 256 x 256 RGBA PNG of its centred square.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace quorvane::avatars {

enum class ImageFormat { Png, Jpeg, Webp };

inline constexpr int avatar_side = 256;
// Larger pictures are refused from their header, before any pixel is decoded.
inline constexpr int max_source_side = 8192;

// The format by the leading bytes; none for anything but PNG, JPEG and WebP.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

struct SquareCrop {
    int left = 0;
    int top = 0;
    int side = 0;
    bool operator==(const SquareCrop&) const = default;
};
// The largest centred square, its edges rounded down.
SquareCrop centred_square(int width, int height);

enum class ImageError { Unsupported, TooManyPixels };

// Decodes, crops, scales with Lanczos3 and encodes as an 8-bit RGBA PNG.
Result<std::string, ImageError> make_avatar_png(std::string_view bytes);

}  // namespace quorvane::avatars
