/*
 * Checks UUID parsing and generation. Every accepted spelling must parse to an equal value that
 * prints back in one lowercase hyphenated form, near misses must be refused, and new ids must
 * differ and carry the version and variant digits of a random UUID.
 */
#include <gtest/gtest.h>

#include "gravit/ws/uuid.hpp"

namespace quorvane::gravit {
namespace {

TEST(Uuid, ParsesEveryTextFormByValue) {
    auto id = parse_uuid("6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90");
    ASSERT_TRUE(id);
    for (const char* text :
         {"6F1C0B2E-8A47-4C1E-9D3A-2B7E5F4A1C90", "6f1c0b2e8a474c1e9d3a2b7e5f4a1c90",
          "{6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90}", "urn:uuid:6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90",
          "URN:UUID:6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90"}) {
        auto other = parse_uuid(text);
        ASSERT_TRUE(other) << text;
        EXPECT_EQ(*other, *id) << text;
    }
    EXPECT_EQ(id->to_string(), "6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90");
    for (const char* bad :
         {"", "6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c9", "6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c9g",
          "6f1c0b2e8-a47-4c1e-9d3a-2b7e5f4a1c90", "(6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90)",
          "6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90 "}) {
        EXPECT_FALSE(parse_uuid(bad)) << bad;
    }
}

TEST(Uuid, FreshIdsAreVersion4AndDistinct) {
    auto a = new_uuid_v4();
    auto b = new_uuid_v4();
    EXPECT_NE(a, b);
    auto text = a.to_string();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    // Hyphens sit at 8, 13, 18 and 23, so index 19 opens the fourth group. Its top two bits are
    // the variant, 10, which leaves 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
}

}  // namespace
}  // namespace quorvane::gravit
