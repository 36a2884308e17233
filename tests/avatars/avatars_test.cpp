// Avatars from real PNG, JPEG and WebP pictures made here with libvips, stored in a temporary
// data directory reached through LOCALAPPDATA.
#include <gtest/gtest.h>

#include <vips/vips.h>
#include <cstdlib>

#include "avatars/avatar_image.hpp"
#include "avatars/avatars.hpp"
#include "common/base64.hpp"
#include "config/data_dir.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::avatars {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// An RGB picture of three vertical (or horizontal) bands: red before the centred square,
// green inside it, blue after it. A correct crop keeps only green.
std::string banded_picture(int width, int height, const char* saver) {
    if (VIPS_INIT("avatars-test") != 0) return {};
    const bool wide = width >= height;
    const int side = std::min(width, height);
    const int start = ((wide ? width : height) - side) / 2;
    VipsImage* index = nullptr;
    vips_xyz(&index, width, height, nullptr);  // band 0 = x, band 1 = y
    VipsImage* coord = nullptr;
    vips_extract_band(index, &coord, wide ? 0 : 1, nullptr);
    VipsImage *before = nullptr, *after = nullptr;
    vips_less_const1(coord, &before, start, nullptr);
    vips_moreeq_const1(coord, &after, start + side, nullptr);
    // Each mask is 0 or 255: red = before, green = neither, blue = after.
    VipsImage *either = nullptr, *green = nullptr, *rgb = nullptr;
    vips_orimage(before, after, &either, nullptr);
    vips_invert(either, &green, nullptr);
    VipsImage* bands[3] = {before, green, after};
    vips_bandjoin(bands, &rgb, 3, nullptr);
    VipsImage* typed = nullptr;
    vips_copy(rgb, &typed, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    void* buf = nullptr;
    std::size_t len = 0;
    vips_image_write_to_buffer(typed, saver, &buf, &len, nullptr);
    std::string out(static_cast<char*>(buf), len);
    g_free(buf);
    for (VipsImage* i : {index, coord, before, after, either, green, rgb, typed}) g_object_unref(i);
    return out;
}

struct Decoded {
    int width = 0, height = 0, bands = 0;
    VipsBandFormat format = VIPS_FORMAT_NOTSET;
    std::vector<unsigned char> pixels;
};

Decoded decode_png(const std::string& png) {
    Decoded d;
    VipsImage* image = nullptr;
    if (vips_pngload_buffer(const_cast<char*>(png.data()), png.size(), &image, nullptr) != 0) {
        return d;
    }
    d.width = vips_image_get_width(image);
    d.height = vips_image_get_height(image);
    d.bands = vips_image_get_bands(image);
    d.format = vips_image_get_format(image);
    std::size_t size = 0;
    auto* mem = static_cast<unsigned char*>(vips_image_write_to_memory(image, &size));
    d.pixels.assign(mem, mem + size);
    g_free(mem);
    g_object_unref(image);
    return d;
}

class Avatars : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("LOCALAPPDATA", base.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("LOCALAPPDATA"); }
    fs::path avatars_dir() const { return config::launcher_data_dir() / "avatars"; }
    test::TempDir base;
};

TEST(AvatarImage, CropGeometryAndFormats) {
    EXPECT_EQ(centred_square(640, 480), (SquareCrop{80, 0, 480}));
    EXPECT_EQ(centred_square(100, 300), (SquareCrop{0, 100, 100}));
    EXPECT_EQ(centred_square(5, 2), (SquareCrop{1, 0, 2}));
    EXPECT_EQ(centred_square(1, 1), (SquareCrop{0, 0, 1}));
    EXPECT_EQ(sniff_image_format("\x89PNG\r\n\x1A\nrest"), ImageFormat::Png);
    EXPECT_EQ(sniff_image_format("\xFF\xD8\xFF\xE0"), ImageFormat::Jpeg);
    EXPECT_EQ(sniff_image_format("RIFF\x10\0\0\0WEBPVP8 "sv), ImageFormat::Webp);
    EXPECT_FALSE(sniff_image_format("GIF89a\x01\0\x01\0"));
    EXPECT_FALSE(sniff_image_format("BM\x3A\0\0\0"));
    EXPECT_FALSE(sniff_image_format("RIFF\x10\0\0\0WAVE"sv));
}

TEST(AvatarImage, CentredSquareIsScaledTo256Rgba) {
    struct Case {
        int w, h;
        const char* saver;
    };
    for (auto c : {Case{640, 480, ".jpg[Q=95]"}, Case{100, 300, ".png"},
                   Case{300, 100, ".webp[lossless]"}, Case{1, 1, ".png"}, Case{257, 256, ".png"}}) {
        auto png = make_avatar_png(banded_picture(c.w, c.h, c.saver));
        ASSERT_TRUE(png) << c.w << "x" << c.h << c.saver;
        auto d = decode_png(*png);
        ASSERT_EQ(d.width, 256);
        ASSERT_EQ(d.height, 256);
        ASSERT_EQ(d.bands, 4);
        ASSERT_EQ(d.format, VIPS_FORMAT_UCHAR);
        // Only the green square survives the crop; JPEG allows a little colour noise.
        const int tolerance = std::string_view(c.saver).starts_with(".jpg") ? 24 : 1;
        int worst = 0;
        for (std::size_t i = 0; i < d.pixels.size(); i += 4) {
            worst = std::max({worst, int(d.pixels[i]), 255 - int(d.pixels[i + 1]),
                              int(d.pixels[i + 2]), 255 - int(d.pixels[i + 3])});
        }
        EXPECT_LE(worst, tolerance) << c.w << "x" << c.h << c.saver;
    }
}

TEST(AvatarImage, PixelCapIsCheckedFromTheHeader) {
    EXPECT_TRUE(make_avatar_png(banded_picture(8192, 1, ".png")));
    auto wide = make_avatar_png(banded_picture(8193, 1, ".png"));
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), ImageError::TooManyPixels);
    auto tall = make_avatar_png(banded_picture(2, 9000, ".png"));
    ASSERT_FALSE(tall);
    EXPECT_EQ(tall.error(), ImageError::TooManyPixels);
}

TEST(Base64, StrictDecoding) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo\xFF"), "Zm9v/w==");
    EXPECT_EQ(base64_decode_strict("Zm9v/w=="), "foo\xFF");
    EXPECT_EQ(base64_decode_strict("Zm8="), "fo");
    EXPECT_EQ(base64_decode_strict(""), "");
    for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zg==Zg==", "Zm9v\n", "Zm 9v",
                            "Zm9v-_==", "=Zg=", "Z===", "data:image/png;base64,Zm9v"}) {
        EXPECT_FALSE(base64_decode_strict(bad)) << bad;
    }
}

TEST_F(Avatars, SetGetRemove) {
    const std::string first = base64_encode(banded_picture(640, 480, ".jpg"));
    auto path = profile_set_avatar(" 0f1e-AB ", first);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (avatars_dir() / "0f1e-AB.png").string());
    EXPECT_EQ(profile_get_avatar_path("0f1e-AB"), *path);
    const std::string stored = test::read_file(*path);
    EXPECT_EQ(decode_png(stored).width, 256);
    EXPECT_EQ(profile_get_avatar_data("0f1e-AB"), "data:image/png;base64," + base64_encode(stored));

    // Setting again replaces the picture.
    ASSERT_TRUE(profile_set_avatar("0f1e-AB", base64_encode(banded_picture(2, 2, ".png"))));
    EXPECT_NE(test::read_file(*path), stored);
    EXPECT_EQ(profile_get_avatar_data("0f1e-AB"),
              "data:image/png;base64," + base64_encode(test::read_file(*path)));

    EXPECT_TRUE(profile_remove_avatar("0f1e-AB"));
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_TRUE(profile_remove_avatar("0f1e-AB"));
    EXPECT_FALSE(profile_get_avatar_data("0f1e-AB"));
    EXPECT_FALSE(profile_get_avatar_path("0f1e-AB"));
    EXPECT_EQ(std::distance(fs::directory_iterator(avatars_dir()), {}), 0);
}

TEST_F(Avatars, BadUuidTouchesNothing) {
    const std::string data = base64_encode(banded_picture(2, 2, ".png"));
    EXPECT_EQ(profile_set_avatar("xyz", data).error(), "Некорректный UUID");
    EXPECT_EQ(profile_set_avatar("   ", data).error(), "UUID не указан");
    EXPECT_EQ(profile_set_avatar("ab/../cd", data).error(), "Некорректный UUID");
    EXPECT_EQ(profile_remove_avatar("xyz").error(), "Некорректный UUID");
    EXPECT_EQ(profile_remove_avatar("").error(), "UUID не указан");
    EXPECT_FALSE(profile_get_avatar_data("xyz"));
    EXPECT_FALSE(profile_get_avatar_path(" "));
    EXPECT_FALSE(fs::exists(config::launcher_data_dir()));
}

// A valid JPEG padded with comment segments to exactly `size` bytes.
std::string jpeg_of_size(std::size_t size) {
    std::string jpeg = banded_picture(4, 4, ".jpg");
    std::string padding;
    std::size_t missing = size - jpeg.size();
    while (missing > 0) {
        std::size_t chunk = std::min<std::size_t>(missing, 65537);
        if (missing - chunk > 0 && missing - chunk < 4) chunk -= 4;  // leave room for a segment
        std::size_t body = chunk - 4;
        padding += "\xFF\xFE";
        padding += static_cast<char>((body + 2) >> 8);
        padding += static_cast<char>((body + 2) & 0xFF);
        padding.append(body, 'q');
        missing -= chunk;
    }
    return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

TEST_F(Avatars, DataRulesAndTexts) {
    const std::string too_big = "Файл слишком большой (макс. 2 МБ)";
    const std::string bad_data = "Некорректные данные изображения";
    const std::string bad_format = "Формат не поддерживается (PNG, JPEG, WebP)";
    const std::string png = base64_encode(banded_picture(3, 3, ".png"));
    struct Case {
        std::string data;
        std::string error;
    };
    const Case cases[] = {
        {"", too_big},
        {"   ", too_big},
        {base64_encode(jpeg_of_size(max_avatar_bytes + 1)), too_big},
        {base64_encode(banded_picture(9000, 2, ".png")), too_big},
        {"data:image/png;base64," + png, bad_data},
        {png.substr(0, 8) + "\n" + png.substr(8), bad_data},
        {png.substr(0, png.size() - 1), bad_data},
        {base64_encode("GIF89a\x01\x00\x01\x00\x80\x00\x00"), bad_format},
        {base64_encode(std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14)), bad_format},
        {base64_encode(banded_picture(8, 8, ".png").substr(0, 40)), bad_format},
        {base64_encode("\xFF\xD8\xFF garbage"), bad_format},
    };
    for (const auto& c : cases) {
        auto r = profile_set_avatar("ab", c.data);
        ASSERT_FALSE(r) << c.data.substr(0, 40);
        EXPECT_EQ(r.error(), c.error) << c.data.substr(0, 40);
    }
    EXPECT_FALSE(fs::exists(avatars_dir() / "ab.png"));

    const std::string exact = jpeg_of_size(max_avatar_bytes);
    ASSERT_EQ(exact.size(), max_avatar_bytes);
    auto accepted = profile_set_avatar("ab", "\n " + base64_encode(exact) + " \t");
    ASSERT_TRUE(accepted) << accepted.error();

    // A refused picture leaves the stored one as it was.
    const std::string stored = test::read_file(avatars_dir() / "ab.png");
    EXPECT_FALSE(profile_set_avatar("ab", "!!!!"));
    EXPECT_EQ(test::read_file(avatars_dir() / "ab.png"), stored);
}

TEST_F(Avatars, WriteFailureIsReported) {
    fs::create_directories(avatars_dir() / "cd.png");  // a folder where the file should go
    auto r = profile_set_avatar("cd", base64_encode(banded_picture(2, 2, ".png")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Не удалось сохранить аватар: Is a directory (os error 21)");
    EXPECT_EQ(profile_remove_avatar("cd").error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace quorvane::avatars
