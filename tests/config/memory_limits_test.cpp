/*
 * Checks how the memory total is turned into a maximum and a recommended size in whole GiB, and
 * how a requested size is forced into that range. Fixed totals cover the arithmetic, while the
 * real machine is tested only for relations that hold everywhere.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "config/memory_limits.hpp"
#include "json/record.hpp"

namespace quorvane::config {
namespace {

constexpr std::uint64_t MiB = 1024ull * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;

struct Case {
    std::optional<std::uint64_t> bytes;
    MemoryLimits expected;
};

TEST(MemoryLimits, FiguresByTotal) {
    // The figures are total, maximum and recommended. In these rows the maximum is the total less
    // 2 up to 8 GiB, less 3 up to 16 and less 4 above, kept between 2 and 16: 17 gives 13 and 32
    // gives 16. The recommended size is the maximum, capped at 8 up to 16 GiB and at 10 beyond. An
    // unknown total is treated as 8 GiB.
    const Case cases[] = {
        {0, {1, 2, 2}},
        {1 * GiB, {1, 2, 2}},
        {3 * GiB / 2, {2, 2, 2}},  // 1.5 GiB rounds half up
        {3 * GiB / 2 - MiB, {1, 2, 2}},
        {4 * GiB, {4, 2, 2}},
        {5 * GiB, {5, 3, 3}},
        {8 * GiB - MiB, {8, 6, 6}},
        {8 * GiB, {8, 6, 6}},
        {9 * GiB, {9, 6, 6}},
        {11 * GiB, {11, 8, 8}},
        {12 * GiB, {12, 9, 8}},
        {16 * GiB, {16, 13, 8}},
        {17 * GiB, {17, 13, 10}},
        {19 * GiB, {19, 15, 10}},
        {20 * GiB, {20, 16, 10}},
        {32 * GiB, {32, 16, 10}},
        {std::nullopt, {8, 6, 6}},
    };
    for (const auto& c : cases) {
        auto got = memory_limits_for(c.bytes);
        EXPECT_EQ(got, c.expected) << (c.bytes ? *c.bytes : 0) << " bytes: " << got.total_gb << "/"
                                   << got.max_gb << "/" << got.recommended_gb;
    }
}

TEST(MemoryLimits, ClampKeepsBetweenTwoAndMax) {
    // The upper bound is the maximum, 13 here, and not the recommended 8, so a request for 13 is
    // kept. With a 1 GiB total the maximum is still 2, so both 1 and 3 become 2.
    const MemoryLimits sixteen = memory_limits_for(16 * GiB);
    const MemoryLimits failed = memory_limits_for(std::nullopt);
    struct ClampCase {
        std::uint32_t in;
        MemoryLimits limits;
        std::uint32_t out;
    };
    for (auto c :
         {ClampCase{0, sixteen, 2}, ClampCase{1, sixteen, 2}, ClampCase{2, sixteen, 2},
          ClampCase{8, sixteen, 8}, ClampCase{13, sixteen, 13}, ClampCase{64, sixteen, 13},
          ClampCase{4294967295u, sixteen, 13}, ClampCase{4294967295u, failed, 6},
          ClampCase{1, memory_limits_for(GiB), 2}, ClampCase{3, memory_limits_for(GiB), 2}}) {
        EXPECT_EQ(clamp_ram_gb(c.in, c.limits), c.out) << c.in;
    }
}

TEST(MemoryLimits, ThisMachineAndJsonForm) {
    // The total differs between machines, so only bounds can be asserted here.
    auto limits = memory_limits();
    EXPECT_GE(limits.total_gb, 1u);
    EXPECT_GE(limits.max_gb, 2u);
    EXPECT_LE(limits.recommended_gb, limits.max_gb);
    EXPECT_EQ(json::to_json(MemoryLimits{16, 13, 8}),
              R"({"total_gb":16,"max_gb":13,"recommended_gb":8})");
}

}  // namespace
}  // namespace quorvane::config
