// The Deflate64 decoder: its deflate mode held against zlib over every block kind, and damaged
// input ending in an error, never a crash. (Deflate64 streams made by 7-Zip are unpacked by the
// archive tests.)
#include <zlib.h>
#include <random>

#include <gtest/gtest.h>

#include "common/archive/inflate64.hpp"

using quorvane::archive::inflate_stream;
using quorvane::archive::InflateMode;

namespace {

std::string sample(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < size) {
        // Runs, repeats from far back and noise, so every code kind appears.
        switch (rng() % 3) {
            case 0:
                out.append(rng() % 600, static_cast<char>(rng()));
                break;
            case 1:
                if (!out.empty()) {
                    auto from = rng() % out.size();
                    out += out.substr(from, rng() % 300);
                }
                break;
            default:
                for (int i = rng() % 200; i > 0; --i) out += static_cast<char>(rng());
        }
    }
    out.resize(size);
    return out;
}

std::string raw_deflate(const std::string& data, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Feeds the input in small uneven pieces so that codes straddle refills.
quorvane::Result<std::string, std::string> inflate_all(InflateMode mode, const std::string& in) {
    std::size_t at = 0;
    quorvane::archive::InflateSource source =
        [&](std::span<std::uint8_t> buf) -> quorvane::Result<std::size_t, std::string> {
        std::size_t n = std::min({buf.size(), in.size() - at, std::size_t{777}});
        std::copy_n(in.data() + at, n, buf.data());
        at += n;
        return n;
    };
    std::string out;
    quorvane::archive::InflateSink sink =
        [&](std::span<const std::uint8_t> bytes) -> quorvane::Result<void, std::string> {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return quorvane::Ok{};
    };
    auto produced = inflate_stream(mode, source, sink);
    if (!produced) return quorvane::fail(produced.error());
    EXPECT_EQ(*produced, out.size());
    return out;
}

struct ZlibCase {
    std::size_t size;
    int level;
    int strategy;
};

class DeflateMode : public testing::TestWithParam<ZlibCase> {};

TEST_P(DeflateMode, DecodesWhatZlibEncodes) {
    auto [size, level, strategy] = GetParam();
    auto data = sample(size, static_cast<unsigned>(size + level));
    auto result = inflate_all(InflateMode::deflate, raw_deflate(data, level, strategy));
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(*result == data);
}

INSTANTIATE_TEST_SUITE_P(BlockKinds, DeflateMode,
                         testing::Values(ZlibCase{0, 6, Z_DEFAULT_STRATEGY},
                                         ZlibCase{1, 6, Z_DEFAULT_STRATEGY},
                                         ZlibCase{200000, 0, Z_DEFAULT_STRATEGY},  // stored blocks
                                         ZlibCase{200000, 9, Z_FIXED},             // fixed codes
                                         ZlibCase{300000, 9, Z_DEFAULT_STRATEGY},  // dynamic codes
                                         ZlibCase{300000, 1, Z_HUFFMAN_ONLY},
                                         ZlibCase{300000, 6, Z_RLE}));

TEST(Inflate, DamagedInputEndsInAnError) {
    auto data = sample(100000, 7);
    auto packed = raw_deflate(data, 9, Z_DEFAULT_STRATEGY);
    auto truncated = inflate_all(InflateMode::deflate, packed.substr(0, packed.size() / 2));
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error(), "compressed data is truncated");
    for (auto mode : {InflateMode::deflate, InflateMode::deflate64}) {
        EXPECT_FALSE(inflate_all(mode, ""));
        // Block type 3 does not exist.
        EXPECT_EQ(inflate_all(mode, "\x07").error(), "invalid block type");
        std::mt19937 rng(11);
        for (int i = 0; i < 200; ++i) {
            auto damaged = packed;
            for (int j = 0; j < 8; ++j) damaged[rng() % damaged.size()] = static_cast<char>(rng());
            auto result = inflate_all(mode, damaged);
            if (result) {
                EXPECT_NE(*result, data);
            }
        }
    }
}

TEST(Inflate, StopsWithTheSinksError) {
    auto packed = raw_deflate(sample(200000, 3), 6, Z_DEFAULT_STRATEGY);
    std::size_t at = 0;
    quorvane::archive::InflateSource source =
        [&](std::span<std::uint8_t> buf) -> quorvane::Result<std::size_t, std::string> {
        std::size_t n = std::min(buf.size(), packed.size() - at);
        std::copy_n(packed.data() + at, n, buf.data());
        at += n;
        return n;
    };
    quorvane::archive::InflateSink sink =
        [](std::span<const std::uint8_t>) -> quorvane::Result<void, std::string> {
        return quorvane::fail(std::string("disk full"));
    };
    auto result = inflate_stream(InflateMode::deflate, source, sink);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "disk full");
}

}  // namespace

namespace {

// Writes deflate bits: plain values least significant bit first, Huffman codes most significant
// bit first.
struct BitWriter {
    std::string out;
    unsigned acc = 0;
    int used = 0;

    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            acc |= ((value >> i) & 1u) << used;
            if (++used == 8) flush();
        }
    }
    void code(std::uint32_t value, int len) {
        for (int i = len - 1; i >= 0; --i) bits((value >> i) & 1u, 1);
    }
    void flush() {
        if (used == 0) return;
        out += static_cast<char>(acc);
        acc = 0;
        used = 0;
    }
    // Fixed-code literal/length symbols.
    void symbol(unsigned s) {
        if (s < 144)
            code(0x30 + s, 8);
        else if (s < 256)
            code(0x190 + s - 144, 9);
        else if (s < 280)
            code(s - 256, 7);
        else
            code(0xc0 + s - 280, 8);
    }
};

// 7-Zip's encoder never writes length code 285 (it stops at 257-byte matches), so the two
// Deflate64-only codes are checked on streams written bit by bit.
TEST(Inflate, Deflate64LengthCode285Carries16ExtraBits) {
    BitWriter w;
    w.bits(1, 1);  // final
    w.bits(1, 2);  // fixed codes
    w.symbol('a');
    w.symbol(285);
    w.bits(65535, 16);  // length 3 + 65535
    w.code(0, 5);       // distance 1
    w.symbol(256);
    w.flush();
    auto result = inflate_all(InflateMode::deflate64, w.out);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, std::string(65539, 'a'));
    auto truncated = inflate_all(InflateMode::deflate64, w.out.substr(0, 3));
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error(), "compressed data is truncated");
    // In plain deflate the same code means a 258-byte match with no extra bits.
    auto plain = inflate_all(InflateMode::deflate, w.out);
    if (plain) {
        EXPECT_NE(*plain, *result);
    }
}

TEST(Inflate, Deflate64DistanceCodes30And31ReachBack64KiB) {
    std::string history;
    for (int i = 0; i < 60000; ++i) history += static_cast<char>(i * 7 % 251);
    BitWriter w;
    w.bits(0, 1);  // a stored block first
    w.bits(0, 2);
    w.flush();
    w.bits(60000, 16);
    w.bits(~60000u & 0xffff, 16);
    w.out += history;
    w.bits(1, 1);  // then a final fixed-code block
    w.bits(1, 2);
    w.symbol(264);  // length 10
    w.code(31, 5);
    w.bits(100, 14);  // distance 49153 + 100
    w.symbol(257);    // length 3
    w.code(30, 5);
    w.bits(5, 14);  // distance 32769 + 5
    w.symbol(256);
    w.flush();
    std::string expected = history;
    for (int i = 0; i < 10; ++i) expected += expected[expected.size() - 49253];
    for (int i = 0; i < 3; ++i) expected += expected[expected.size() - 32774];
    auto result = inflate_all(InflateMode::deflate64, w.out);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(*result == expected);
    EXPECT_EQ(inflate_all(InflateMode::deflate, w.out).error(), "invalid distance code");
}

}  // namespace
