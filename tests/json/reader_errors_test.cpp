// The reader's error texts are shown to players as they come, so they are checked letter for
// letter, with the position where reading stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace quorvane::json {
namespace {

struct Sample {
    std::uint32_t ram_gb = 0;
    std::uint16_t port = 25565;
    bool flag = true;
    std::string name = "default";
    std::optional<std::string> maybe;
    std::vector<std::string> list;
};

}  // namespace

template <>
struct RecordTraits<Sample> {
    static constexpr std::string_view name = "Sample";
    static constexpr auto fields = std::make_tuple(
        field("ram_gb", &Sample::ram_gb), field("port", &Sample::port).optional(),
        field("flag", &Sample::flag).optional(), field("name", &Sample::name).optional(),
        field("maybe", &Sample::maybe), field("list", &Sample::list).optional());
};

namespace {

struct Case {
    std::string input;
    std::string error;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.input; }

class SampleErrors : public ::testing::TestWithParam<Case> {};

TEST_P(SampleErrors, ReportsExactTextAndPosition) {
    auto result = from_json<Sample>(GetParam().input);
    ASSERT_FALSE(result) << GetParam().input;
    EXPECT_EQ(result.error().text(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleErrors,
    ::testing::Values(
        Case{"", "EOF while parsing a value at line 1 column 0"},
        Case{"   \n ", "EOF while parsing a value at line 2 column 1"},
        Case{"{}", "missing field `ram_gb` at line 1 column 2"},
        Case{"{\n  \"port\": 1\n}", "missing field `ram_gb` at line 3 column 1"},
        Case{R"({"ram_gb": 1, "ram_gb": 2})", "duplicate field `ram_gb` at line 1 column 22"},
        Case{R"({"ram_gb": 4} x)", "trailing characters at line 1 column 15"},
        Case{R"({"ram_gb": 4},)", "trailing characters at line 1 column 14"},
        Case{R"({"ram_gb": 4.5})", "invalid type: floating point `4.5`, expected u32 at line 1 column 14"},
        Case{R"({"ram_gb": 17.0})", "invalid type: floating point `17.0`, expected u32 at line 1 column 15"},
        Case{R"({"ram_gb": 1, "port": 17.0})", "invalid type: floating point `17.0`, expected u16 at line 1 column 26"},
        Case{R"({"ram_gb": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        Case{R"({"ram_gb": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        Case{R"({"ram_gb": 1, "port": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 27"},
        Case{R"({"ram_gb": "8"})", "invalid type: string \"8\", expected u32 at line 1 column 14"},
        Case{R"({"ram_gb": null})", "invalid type: null, expected u32 at line 1 column 15"},
        Case{R"({"ram_gb": true})", "invalid type: boolean `true`, expected u32 at line 1 column 15"},
        Case{R"({"ram_gb": 1, "flag": "yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 27"},
        Case{R"({"ram_gb": 1, "name": 5})", "invalid type: integer `5`, expected a string at line 1 column 23"},
        Case{R"({"ram_gb": 1, "list": "a"})", "invalid type: string \"a\", expected a sequence at line 1 column 25"},
        Case{R"({"ram_gb": 1, "list": [1]})", "invalid type: integer `1`, expected a string at line 1 column 24"},
        Case{R"({"ram_gb": 1, "name": null})", "invalid type: null, expected a string at line 1 column 26"},
        Case{"\"text\"", "invalid type: string \"text\", expected struct Sample at line 1 column 6"},
        Case{"8", "invalid type: integer `8`, expected struct Sample at line 1 column 1"},
        Case{"null", "invalid type: null, expected struct Sample at line 1 column 4"},
        Case{"\xEF\xBB\xBF{\"ram_gb\": 1}", "expected value at line 1 column 1"},
        Case{R"({"ram_gb": 1,})", "trailing comma at line 1 column 14"},
        Case{R"({"ram_gb" 1})", "expected `:` at line 1 column 11"},
        Case{R"({"ram_gb": 1 "port": 2})", "expected `,` or `}` at line 1 column 14"},
        Case{R"({ram_gb: 1})", "key must be a string at line 1 column 2"},
        Case{R"({"ram_gb": 1)", "EOF while parsing an object at line 1 column 12"},
        Case{R"({"ram_gb": 01})", "invalid number at line 1 column 13"},
        Case{R"({"ram_gb": 1, "other": [1, }]})", "expected value at line 1 column 28"},
        Case{R"({"ram_gb": 1, "other": tru})", "expected ident at line 1 column 27"},
        Case{"{\"ram_gb\": 1, \"name\": \"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 25"},
        Case{R"({"ram_gb": 1, "name": "\q"})", "invalid escape at line 1 column 25"}));

TEST(Reader, UnknownKeysAreSkippedAndDefaultsKept) {
    auto r = from_json<Sample>(R"({"zzz": {"deep": [1, 2.5, null]}, "ram_gb": 8})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->ram_gb, 8u);
    EXPECT_EQ(r->port, 25565);
    EXPECT_EQ(r->name, "default");
    EXPECT_FALSE(r->maybe);
}

TEST(Reader, NullAndMissingOptionalAreEmpty) {
    auto r = from_json<Sample>(R"({"ram_gb": 8, "maybe": null})");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->maybe);
    r = from_json<Sample>(R"({"ram_gb": 8, "maybe": "x\u00e9\ud83d\ude00"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->maybe, "x\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Reader, NestingIsLimited) {
    std::string deep_ok = "{\"ram_gb\": 1, \"x\": " + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(from_json<Sample>(deep_ok)) << from_json<Sample>(deep_ok).error().text();
    std::string too_deep = "{\"ram_gb\": 1, \"x\": " + std::string(127, '[') + std::string(127, ']') + "}";
    auto r = from_json<Sample>(too_deep);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "recursion limit exceeded at line 1 column 146");
}

}  // namespace
}  // namespace quorvane::json
