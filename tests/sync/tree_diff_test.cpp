// Comparing trees under the update filter, and the tree helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/update_filter.hpp"

namespace quorvane::gravit {
namespace {

HashedEntry file(std::uint64_t size, std::optional<std::string> digest = {}) {
    return HashedEntry::file(size, std::move(digest));
}
HashedEntry dir(HashedMap map = {}) {
    return HashedEntry::dir(std::move(map));
}

std::vector<std::string> paths(const HashedDir& tree) {
    auto out = flatten_paths(tree);
    std::sort(out.begin(), out.end());
    return out;
}

using Paths = std::vector<std::string>;

TEST(UpdateFilter, ShouldUpdate) {
    struct Case {
        UpdateFilter filter;
        TreePath path;
        bool expected;
    };
    const UpdateFilter full = full_update_filter();
    const UpdateFilter none = build_update_filter({}, {}, {});
    const UpdateFilter mods_slash = build_update_filter({"mods/"}, {}, {});
    const UpdateFilter mods = build_update_filter({"mods"}, {}, {});
    const UpdateFilter upper = build_update_filter({"Mods"}, {}, {});
    const UpdateFilter verify_only = build_update_filter({}, {"config/"}, {});
    const UpdateFilter excl = build_update_filter({"mods"}, {"mods/keep"}, {"mods/keep"});
    const UpdateFilter full_with_excl{{}, {}, {"mods"}, true};
    const Case cases[] = {
        {full, {"mods", ".cache", "x"}, false},
        {full, {"mods", "a.jar"}, true},
        {full_with_excl, {"mods", "a.jar"}, true},
        {none, {"anything"}, true},
        {none, {".hidden"}, false},
        {mods_slash, {"mods"}, false},
        {mods_slash, {"mods", "a.jar"}, true},
        {mods, {"modsextra", "b.jar"}, true},
        {upper, {"mods", "a.jar"}, false},
        {verify_only, {"config", "a.cfg"}, true},
        {verify_only, {"mods", "a.jar"}, false},
        {excl, {"mods", "keep", "x"}, false},
        {excl, {"mods", "other"}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(should_update(c.filter, c.path), c.expected)
            << (c.path.empty() ? "" : c.path.front()) << "/..." << c.path.size();
    }
}

TEST(TreeDiff, MismatchAndExtraFollowTheFilter) {
    const std::string d1(20, 'a'), d2(20, 'b');
    const HashedDir remote{{
        {"missing.txt", file(1)},
        {"rejected-missing", file(2)},
        {"rejected-size", file(3)},
        {"size", file(4)},
        {"digest", file(5, d1)},
        {"digest-one-side", file(6, d1)},
        {"digest-length", file(7, std::string(16, 'x'))},
        {"both", dir({{"a", file(1)}, {"b", file(2)}})},
        {"newdir", dir({{"x", file(1)}})},
        {"rejected-newdir", dir({{"x", file(1)}})},
        {"file-vs-dir", file(8)},
        {".hidden", file(9)},
    }};
    const HashedDir local{{
        {"rejected-size", file(30)},
        {"size", file(40)},
        {"digest", file(5, d2)},
        {"digest-one-side", file(6)},
        {"digest-length", file(7, std::string(20, 'y'))},
        {"both", dir({{"a", file(1)}, {"c", file(3)}})},
        {"file-vs-dir", dir({{"inner", file(1)}})},
        {"local-only", file(1)},
        {"rejected-local", file(1)},
        {"rejected-dir", dir({{"z", file(1)}})},
    }};
    const UpdateFilter filter = build_update_filter({}, {}, {"rejected"});
    const TreeDiff diff = diff_hashed_dirs(remote, local, accept_by(filter));
    EXPECT_EQ(paths(diff.mismatch),
              (Paths{".hidden", "both", "both/b", "digest", "file-vs-dir", "missing.txt", "newdir",
                     "newdir/x", "rejected-missing", "size"}));
    EXPECT_EQ(paths(diff.extra),
              (Paths{"both", "both/c", "file-vs-dir", "file-vs-dir/inner", "local-only"}));
    EXPECT_TRUE(diff.extra.map.at("both").partial);
    EXPECT_FALSE(diff.extra.map.at("file-vs-dir").partial);
    // A folder on both sides that matches adds no empty folder.
    const TreeDiff same =
        diff_hashed_dirs(HashedDir{{{"d", dir({{"a", file(1)}})}}},
                         HashedDir{{{"d", dir({{"a", file(1)}})}}}, accept_by(filter));
    EXPECT_TRUE(same.mismatch.map.empty());
    EXPECT_TRUE(same.extra.map.empty());
}

TEST(TreeDiff, NarrowListsReachOnlyInsideExistingFolders) {
    const HashedDir remote{{{"mods", dir({{"a.jar", file(1)}, {"b.jar", file(2)}})}}};
    const UpdateFilter filter = build_update_filter({"mods/"}, {}, {});
    // A missing folder whose own path is rejected is not fetched at all.
    EXPECT_TRUE(diff_hashed_dirs(remote, {}, accept_by(filter)).mismatch.map.empty());
    const HashedDir local{{{"mods", dir({{"a.jar", file(1)}, {"old.jar", file(3)}})}}};
    const TreeDiff diff = diff_hashed_dirs(remote, local, accept_by(filter));
    EXPECT_EQ(paths(diff.mismatch), (Paths{"mods", "mods/b.jar"}));
    // The extra side descends a shared folder only when its path is accepted.
    EXPECT_TRUE(diff.extra.map.empty());
}

TEST(TreeHelpers, FlattenAndInsert) {
    HashedDir tree{
        {{"a", dir({{"b", file(2, std::string(20, 'd'))}})}, {"c", file(1)}, {"e", dir()}}};
    const auto items = flatten_files(tree);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "a/b");
    EXPECT_EQ(items[0].digest, std::string(20, 'd'));
    EXPECT_EQ(flatten_files(tree, "pre")[1].path, "pre/c");
    EXPECT_EQ(flatten_paths(tree), (Paths{"a/b", "a", "c", "e"}));

    HashedDir built;
    insert_file_entry(built, {"x", "y", "z"}, 3, std::nullopt);
    insert_file_entry(built, {"x", "w"}, 4, std::string("d"));
    insert_file_entry(built, {}, 5, std::nullopt);
    EXPECT_EQ(paths(built), (Paths{"x", "x/w", "x/y", "x/y/z"}));
    insert_file_entry(built, {"x", "w", "deeper"}, 1, std::nullopt);  // w is a file: unchanged
    EXPECT_EQ(built.map.at("x").map.at("w"), HashedEntry::file(4, std::string("d")));
    insert_file_entry(built, {"x", "y"}, 9, std::nullopt);  // replaces the folder
    EXPECT_EQ(built.map.at("x").map.at("y"), HashedEntry::file(9));
}

}  // namespace
}  // namespace quorvane::gravit
