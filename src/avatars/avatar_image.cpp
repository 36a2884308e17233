#include "avatars/avatar_image.hpp"

#include <vips/vips.h>
#include <mutex>

namespace quorvane::avatars {

namespace {

// Owns one reference of a libvips image.
class Image {
public:
    Image() = default;
    explicit Image(VipsImage* image) : image_(image) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (image_) g_object_unref(image_);
    }
    VipsImage* get() const { return image_; }
    VipsImage** out() { return &image_; }
    explicit operator bool() const { return image_ != nullptr; }

private:
    VipsImage* image_ = nullptr;
};

void ensure_vips() {
    static std::once_flag once;
    std::call_once(once, [] { VIPS_INIT("quorvane"); });
}

// Runs one libvips step from `in` into a fresh image; false on failure.
template <class Step>
bool apply(Image& in, Step&& step) {
    Image out;
    if (step(in.get(), out.out()) != 0 || !out) {
        vips_error_clear();
        return false;
    }
    std::swap(*in.out(), *out.out());
    return true;
}

bool load(std::string_view bytes, ImageFormat format, Image& image) {
    void* data = const_cast<char*>(bytes.data());
    int rc = -1;
    switch (format) {
        case ImageFormat::Png:
            rc = vips_pngload_buffer(data, bytes.size(), image.out(), "fail_on", VIPS_FAIL_ON_ERROR,
                                     nullptr);
            break;
        case ImageFormat::Jpeg:
            rc = vips_jpegload_buffer(data, bytes.size(), image.out(), "fail_on",
                                      VIPS_FAIL_ON_ERROR, nullptr);
            break;
        case ImageFormat::Webp:
            rc = vips_webpload_buffer(data, bytes.size(), image.out(), "fail_on",
                                      VIPS_FAIL_ON_ERROR, nullptr);
            break;
    }
    if (rc != 0) vips_error_clear();
    return rc == 0 && image;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view b) {
    if (b.starts_with("\x89PNG\r\n\x1A\n")) return ImageFormat::Png;
    if (b.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") {
        return ImageFormat::Webp;
    }
    return std::nullopt;
}

SquareCrop centred_square(int width, int height) {
    int side = std::min(width, height);
    return {(width - side) / 2, (height - side) / 2, side};
}

Result<std::string, ImageError> make_avatar_png(std::string_view bytes) {
    auto format = sniff_image_format(bytes);
    if (!format) return fail(ImageError::Unsupported);
    ensure_vips();

    // Loading reads the header only; pixels are decoded when the pipeline below runs.
    Image image;
    if (!load(bytes, *format, image)) return fail(ImageError::Unsupported);
    const int width = vips_image_get_width(image.get());
    const int height = vips_image_get_height(image.get());
    if (width > max_source_side || height > max_source_side) return fail(ImageError::TooManyPixels);
    if (width < 1 || height < 1) return fail(ImageError::Unsupported);

    const SquareCrop crop = centred_square(width, height);
    bool ok = apply(image, [&](VipsImage* in, VipsImage** out) {
        return vips_extract_area(in, out, crop.left, crop.top, crop.side, crop.side, nullptr);
    });
    ok = ok && apply(image, [](VipsImage* in, VipsImage** out) {
             return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
         });
    if (ok && vips_image_get_bands(image.get()) == 3) {
        ok = apply(image, [](VipsImage* in, VipsImage** out) {
            return vips_bandjoin_const1(in, out, 255.0, nullptr);
        });
    }
    // Scaling premultiplied keeps transparent pixels' colours from bleeding into the edges.
    ok = ok && apply(image, [](VipsImage* in, VipsImage** out) {
             return vips_premultiply(in, out, nullptr);
         });
    const double scale = static_cast<double>(avatar_side) / crop.side;
    ok = ok && apply(image, [&](VipsImage* in, VipsImage** out) {
             return vips_resize(in, out, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
         });
    ok = ok && apply(image, [](VipsImage* in, VipsImage** out) {
             return vips_unpremultiply(in, out, nullptr);
         });
    ok = ok && apply(image, [](VipsImage* in, VipsImage** out) {
             return vips_cast_uchar(in, out, nullptr);
         });
    // Rounding in the scaler can leave a pixel too many or too few on an edge.
    if (ok && (vips_image_get_width(image.get()) != avatar_side ||
               vips_image_get_height(image.get()) != avatar_side)) {
        ok = apply(image, [](VipsImage* in, VipsImage** out) {
            return vips_gravity(in, out, VIPS_COMPASS_DIRECTION_CENTRE, avatar_side, avatar_side,
                                "extend", VIPS_EXTEND_COPY, nullptr);
        });
    }
    if (!ok) return fail(ImageError::Unsupported);

    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(image.get(), &buffer, &length, nullptr) != 0) {
        vips_error_clear();
        return fail(ImageError::Unsupported);
    }
    std::string png(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return png;
}

}  // namespace quorvane::avatars
