#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace quorvane::json {
namespace {

struct Inner {
    std::string a;
    std::vector<std::string> list;
    std::optional<std::string> none;
    std::optional<std::string> skipped;
    float percent = 0;
};

}  // namespace

template <>
struct RecordTraits<Inner> {
    static constexpr std::string_view name = "Inner";
    static constexpr auto fields =
        std::make_tuple(field("a", &Inner::a), field("list", &Inner::list),
                        field("none", &Inner::none),
                        field("skipped", &Inner::skipped).omit_if_empty(),
                        field("percent", &Inner::percent));
};

namespace {

TEST(Writer, CompactAndPrettyBytes) {
    Inner v{"q\"\\\n\x01/é", {"x", "y"}, std::nullopt, std::nullopt, 50.0f};
    EXPECT_EQ(to_json(v),
              R"({"a":"q\"\\\n\u0001/é","list":["x","y"],"none":null,"percent":50.0})");
    EXPECT_EQ(to_json_pretty(v),
              "{\n  \"a\": \"q\\\"\\\\\\n\\u0001/é\",\n  \"list\": [\n    \"x\",\n    \"y\"\n  ],"
              "\n  \"none\": null,\n  \"percent\": 50.0\n}");
    Inner empty{};
    EXPECT_EQ(to_json_pretty(empty),
              "{\n  \"a\": \"\",\n  \"list\": [],\n  \"none\": null,\n  \"percent\": 0.0\n}");
}

TEST(Writer, FloatsInShortestForm) {
    struct Case {
        double v;
        const char* text;
    };
    for (auto c : {Case{0.1, "0.1"}, Case{1e20, "1e20"}, Case{1.5e-7, "1.5e-7"},
                   Case{123456.0, "123456.0"}, Case{-2.5, "-2.5"}, Case{0.00012, "0.00012"},
                   Case{1e16, "1e16"}, Case{1234567890123456.0, "1234567890123456.0"}}) {
        EXPECT_EQ(format_float(c.v), c.text) << c.v;
    }
    EXPECT_EQ(format_float(33.333332f), "33.333332");
}

TEST(Writer, RoundTripThroughReader) {
    Inner v{"a", {"b"}, std::string("c"), std::string("d"), 12.5f};
    auto back = from_json<Inner>(to_json(v));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(to_json(*back), to_json(v));
}

}  // namespace
}  // namespace quorvane::json
