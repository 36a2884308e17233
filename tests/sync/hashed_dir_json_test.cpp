// Reading the server's folder trees and file digests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/digest.hpp"
#include "gravit/sync/hashed_dir_json.hpp"

namespace quorvane::gravit {
namespace {

using nlohmann::json;

const std::string abc_sha1 = digest_of(DigestKind::Sha1, "abc");
constexpr const char* abc_hex = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* abc_b64 = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";

HashedDir tree_of(const char* text) {
    auto tree = parse_hashed_dir(json::parse(text));
    EXPECT_TRUE(tree) << text << ": " << tree.error();
    return tree ? *tree : HashedDir{};
}

TEST(HashedDirJson, TreeShapesReadTheSame) {
    const HashedDir expected{{{"a.txt", HashedEntry::file(3)}}};
    const char* same[] = {
        R"({"map":{"map":{"a.txt":{"type":"FILE","size":3}}}})",
        R"({"map":{"a.txt":{"type":"file","size":3}}})",
        R"({"other":1,"map":{"a.txt":{"size":3,"type":"FILE"}}})",
        R"([{"a.txt":["FILE",3]}])",
        R"({"map":{"map":{"a.txt":{"type":"FILE","size":3}},"ignored":{"type":"DIR"}}})",
    };
    for (const char* text : same) EXPECT_EQ(tree_of(text), expected) << text;
    const char* empty[] = {R"({"map":null})", R"({"map":[]})",  R"({})",    R"([])",
                           R"({"map":7})",    R"({"map":"x"})", R"([null])"};
    for (const char* text : empty) EXPECT_TRUE(tree_of(text).map.empty()) << text;
}

TEST(HashedDirJson, EntryForms) {
    auto tree = tree_of(R"({"map":{
        "f":{"type":"FILE","size":18446744073709551615,"flag":true},
        "d":{"type":"DIR","flag":true,"map":{"x":{"type":0,"size":1},"y":{"type":1}}},
        "e":{"type":"dir"},
        "p":["DIR",{"z":[0,5,"qZk+NkcGgWq6PiVxeFDCbJzQ2J0=",true]},false]}})");
    ASSERT_EQ(tree.map.size(), 4u);
    EXPECT_EQ(tree.map["f"], HashedEntry::file(18446744073709551615ull, {}, true));
    const HashedEntry& d = tree.map["d"];
    ASSERT_TRUE(d.is_dir());
    EXPECT_TRUE(d.flag);
    EXPECT_EQ(d.map.at("x"), HashedEntry::file(1));
    EXPECT_EQ(d.map.at("y"), HashedEntry::dir());
    EXPECT_EQ(tree.map["e"], HashedEntry::dir());
    EXPECT_EQ(tree.map["p"].map.at("z"), HashedEntry::file(5, abc_sha1, true));
}

TEST(HashedDirJson, ReaderMessages) {
    struct Case {
        const char* hdir;
        const char* message;
    };
    const Case cases[] = {
        {"null", "invalid type: null, expected struct HashedDir"},
        {R"({"map":{"a":{"type":"File","size":1}}})",
         "unknown variant `File`, expected one of `FILE`, `file`, `DIR`, `dir`"},
        {R"({"map":{"a":{"type":"FILE"}}})", "missing field `size`"},
        {R"({"map":{"a":{"size":1}}})", "missing field `type`"},
        {R"({"map":{"a":{"type":"FILE","size":10.0}}})",
         "invalid type: floating point `10.0`, expected u64"},
        {R"({"map":{"a":{"type":"FILE","size":-1}}})", "invalid value: integer `-1`, expected u64"},
        {R"({"map":{"a":{"type":"FILE","size":"1"}}})", "invalid type: string \"1\", expected u64"},
        {R"({"map":{"a":{"type":"FILE","size":1,"flag":null}}})",
         "invalid type: null, expected a boolean"},
        {R"({"map":{"a":{"type":"DIR","map":null}}})", "invalid type: null, expected a map"},
        {R"({"map":{"a":"x"}})",
         "invalid type: string \"x\", expected internally tagged enum HashedEntry"},
        {R"({"map":{"a":{"type":0,"size":1}}})",
         "invalid type: integer `0`, expected variant identifier"},
        {R"({"map":{"a":{"type":"DIR","map":{"b":{"type":2}}}}})",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {R"({"map":{"a":{"type":true}}})",
         "invalid type: boolean `true`, expected variant identifier"},
        {R"({"map":{"a":["FILE"]}})",
         "invalid length 0, expected struct variant HashedEntry::File with 3 elements"},
        {R"({"map":{"a":["FILE",1,null,false,7]}})", "trailing characters"},
        {R"({"map":{"a":{"type":"FILE","size":1,"flag":"x"}}})",
         "invalid type: string \"x\", expected a boolean"},
        {R"([{},{}])", "invalid length 2, expected fewer elements in array"},
        // An entry literally named "map" is taken for the wrapped entries.
        {R"({"map":{"map":{"type":"FILE","size":1}}})",
         "invalid type: integer `1`, expected internally tagged enum HashedEntry"},
    };
    for (const auto& c : cases) {
        auto tree = parse_hashed_dir(json::parse(c.hdir));
        ASSERT_FALSE(tree) << c.hdir;
        EXPECT_EQ(tree.error(), c.message) << c.hdir;
    }
}

TEST(HashedDirJson, EntryNamesThatLeaveTheirFolderAreRefused) {
    const std::string names[] = {"..", ".", "", "/abs", "a/b", "a\\b", std::string("a\0b", 3)};
    for (const auto& name : names) {
        json inner = json::object();
        inner[name] = {{"type", "FILE"}, {"size", 1}};
        json nested = {{"map", {{"ok", {{"type", "DIR"}, {"map", inner}}}}}};
        for (const json& hdir : {json{{"map", inner}}, nested}) {
            auto tree = parse_hashed_dir(hdir);
            ASSERT_FALSE(tree) << hdir.dump();
            EXPECT_NE(tree.error().find("unsafe entry name"), std::string::npos) << tree.error();
        }
    }
    EXPECT_TRUE(parse_hashed_dir(json::parse(R"({"map":{".hidden":{"type":"FILE","size":1},
        "..a":{"type":"FILE","size":1}}})")));
}

TEST(HashedDirJson, Digests) {
    struct Case {
        json value;
        std::optional<std::string> bytes;
    };
    const std::string upper_hex = "A9993E364706816ABA3E25717850C26C9CD0D89D";
    const Case cases[] = {
        {abc_hex, abc_sha1},
        {upper_hex, abc_sha1},
        {std::string(" ") + abc_hex + "\t", abc_sha1},
        {abc_b64, abc_sha1},
        {"qZk-NkcGgWq6PiVxeFDCbJzQ2J0=", abc_sha1},      // URL-safe
        {"qZk+NkcGgWq6PiVxeFDCbJzQ2J0", abc_sha1},       // unpadded
        {"qZk-NkcGgWq6PiVxeFDCbJzQ2J0", abc_sha1},       // both
        {"qZk-NkcGgWq6PiVxeFDCbJzQ2J1=", std::nullopt},  // non-zero trailing bits
        {"qZk-NkcGgWq6PiVx/FDCbJzQ2J0=", std::nullopt},  // mixed alphabets
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::string(abc_hex).substr(0, 39), std::nullopt},
        {"0000", std::string(2, '\0')},  // hex wins over Base64
        {json::array({222, 173, 190, 239}), std::string("\xde\xad\xbe\xef")},
        {json::array({256}), std::string(1, '\0')},
        {json::array(), std::string()},
        {json::array({1, -1}), std::nullopt},
        {json::array({1, "2"}), std::nullopt},
        {json::array({1.5}), std::nullopt},
        {nullptr, std::nullopt},
        {true, std::nullopt},
        {7, std::nullopt},
        {json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_digest(c.value), c.bytes) << c.value.dump();
}

}  // namespace
}  // namespace quorvane::gravit
