// Reading the asset index: records, missing objects, paths and the fallback hash.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/digest.hpp"
#include "gravit/assets/asset_index.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::gravit {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

constexpr const char* abc_hex = "a9993e364706816aba3e25717850c26c9cd0d89d";

LsResult<std::vector<DownloadItem>> read_index(const TempDir& tmp, std::string_view text) {
    write_file(tmp / "indexes" / "1.json", text);
    return read_asset_index(tmp / "indexes" / "1.json", tmp.path());
}

TEST(AssetIndex, RecordForms) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: reads
    };
    const Case cases[] = {
        {R"({})", nullptr},
        {R"({"objects":{}})", nullptr},
        {R"([])", nullptr},
        {R"({"objects":{"a":["h",1]}})", nullptr},
        {R"({"objects":null})", "invalid type: null, expected a map at line 1 column 15"},
        {R"({"objects":{"a":{"size":1}}})", "missing field `hash` at line 1 column 26"},
        {R"({"objects":{"a":[]}})",
         "invalid length 0, expected struct AssetObject with 2 elements at line 1 column 18"},
        {R"({"objects":{"a":["h",1,2]}})", "trailing characters at line 1 column 24"},
        {R"({"objects":{"a":{"hash":"h","hash":"i"}}})",
         "duplicate field `hash` at line 1 column 34"},
        {R"({"objects":{"a":7}})",
         "invalid type: integer `7`, expected struct AssetObject at line 1 column 17"},
        {R"("x")", "invalid type: string \"x\", expected struct AssetIndex at line 1 column 3"},
        {"{} {}", "trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases) {
        auto index = parse_asset_index(c.text);
        if (!c.error) {
            EXPECT_TRUE(index) << c.text << ": " << index.error().text();
        } else {
            ASSERT_FALSE(index) << c.text;
            EXPECT_EQ(index.error().text(), c.error) << c.text;
        }
    }
}

TEST(AssetIndex, MissingObjectsBecomeDownloadItems) {
    TempDir tmp;
    const std::string upper = "A9993E364706816ABA3E25717850C26C9CD0D89D";
    write_file(tmp / "objects" / "bb" / "bbbb", "wrong size, still present");
    const std::string text = fmt::format(R"({{"objects":{{
        "a/one":{{"hash":"{0}","size":3}},
        "b/present":{{"hash":"bbbb","size":1}},
        "c/upper":{{"hash":"{1}"}},
        "d/short":{{"hash":"x"}},
        "e/odd":{{"hash":"  abc  ","size":2}},
        "f/dup":{{"hash":"{0}","size":3}}}}}})",
                                         abc_hex, upper);
    auto items = read_index(tmp, text);
    ASSERT_TRUE(items) << items.error().text();
    ASSERT_EQ(items->size(), 4u);
    const auto& one = (*items)[0];
    EXPECT_EQ(one.path, fmt::format("objects/a9/{}", abc_hex));
    EXPECT_EQ(one.size, 3u);
    EXPECT_EQ(one.digest, digest_of(DigestKind::Sha1, "abc"));
    EXPECT_EQ((*items)[1].path, fmt::format("objects/A9/{}", upper));
    EXPECT_EQ((*items)[1].size, 0u);
    EXPECT_EQ((*items)[1].digest, one.digest);
    EXPECT_EQ((*items)[2].path, "objects/ab/abc");
    EXPECT_FALSE((*items)[2].digest);
    EXPECT_EQ((*items)[3].path, one.path);  // one item per entry, shared object
}

TEST(AssetIndex, FailuresAndUnsafeHashes) {
    TempDir tmp;
    auto missing = read_asset_index(tmp / "nope.json", tmp.path());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), LaunchServerError::Kind::Io);
    EXPECT_NE(missing.error().text().find("os error 2"), std::string::npos);

    auto not_utf8 = read_index(tmp, "{\"objects\":{\"\xff\":{\"hash\":\"ab\"}}}");
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().text(), "IO: stream did not contain valid UTF-8");

    auto bad = read_index(tmp, R"({"objects":[1]})");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), LaunchServerError::Kind::Http);

    for (const char* hash : {"ab/../../../x", "../x", "a/b", "..", "ab\\\\c"}) {
        auto unsafe =
            read_index(tmp, fmt::format(R"({{"objects":{{"a":{{"hash":"{}"}}}}}})", hash));
        ASSERT_FALSE(unsafe) << hash;
        EXPECT_NE(unsafe.error().text().find("unsafe asset hash"), std::string::npos) << hash;
    }
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "x"));
}

TEST(AssetIndex, HashFromPath) {
    const std::string h40(40, 'a');
    EXPECT_EQ(asset_hash_from_path(fmt::format("objects/aa/{}", h40)), h40);
    EXPECT_EQ(asset_hash_from_path(fmt::format("objects/aa/{}/x", h40)), h40);
    EXPECT_FALSE(asset_hash_from_path(fmt::format("objects/aa/{}", h40.substr(1))));
    EXPECT_FALSE(asset_hash_from_path(fmt::format("objects/{}", h40)));
    EXPECT_FALSE(asset_hash_from_path(fmt::format("other/aa/{}", h40)));
}

}  // namespace
}  // namespace quorvane::gravit
