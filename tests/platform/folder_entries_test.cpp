// Listing and removing folder entries by what was seen on disk, never through a link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/folder_entries.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

EntryStamp stamp_of(const fs::path& root, const std::vector<std::string>& names) {
    auto found = find_entry_below(root, names);
    EXPECT_TRUE(found) << names.back();
    return found.value_or(EntryStamp{});
}

TEST(ListFolder, NamesOnDiskAndKindsWithoutFollowingLinks) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    write_file(root / "a.txt", "abc");
    write_file(root / "g\xff" / "x", "x");
    fs::create_directory_symlink(tmp / "elsewhere", root / "g\xEF\xBF\xBD");

    auto entries = list_folder(root, false);
    ASSERT_TRUE(entries);
    std::map<std::string, EntryStamp> by_name;
    for (const auto& e : *entries) by_name[e.name] = e.stamp;
    ASSERT_EQ(by_name.size(), 3u);
    EXPECT_EQ(by_name["a.txt"].kind, EntryKind::file);
    EXPECT_EQ(by_name["a.txt"].size, 3u);
    EXPECT_EQ(by_name["g\xff"].kind, EntryKind::folder);
    EXPECT_EQ(by_name["g\xEF\xBF\xBD"].kind, EntryKind::link);

    // The folder itself through a link only when asked to follow it.
    fs::create_directory_symlink(root, tmp / "linked");
    EXPECT_TRUE(list_folder(tmp / "linked", true));
    EXPECT_FALSE(list_folder(tmp / "linked", false));
    EXPECT_FALSE(list_folder(root / "a.txt", true));
}

TEST(RemoveSeenEntry, OnlyTheEntrySeenAndNeverThroughALink) {
    struct Case {
        const char* name;
        std::vector<std::string> path;
        // Lays out the entry, returns nothing; `change` runs between the look and the removal.
        std::function<void(const fs::path& root)> arrange;
        std::function<void(const fs::path& root)> change;
        RemoveOutcome expected;
        std::function<void(const fs::path& root, const fs::path& outside)> check;
    };
    const Case cases[] = {
        {"a file",
         {"mods", "old.jar"},
         [](const fs::path& r) { write_file(r / "mods" / "old.jar", "x"); },
         {},
         RemoveOutcome::removed,
         [](const fs::path& r, const fs::path&) { EXPECT_FALSE(fs::exists(r / "mods/old.jar")); }},
        {"a folder with a link inside: the link goes, its target stays",
         {"old"},
         [](const fs::path& r) {
             write_file(r / "old" / "deep" / "x", "x");
             fs::create_directory_symlink(r.parent_path() / "outside", r / "old" / "deep" / "l");
         },
         {},
         RemoveOutcome::removed,
         [](const fs::path& r, const fs::path& outside) {
             EXPECT_FALSE(fs::exists(fs::symlink_status(r / "old")));
             EXPECT_EQ(read_file(outside / "precious"), "keep");
         }},
        {"a file that became a folder",
         {"mods"},
         [](const fs::path& r) { write_file(r / "mods", "file"); },
         [](const fs::path& r) {
             fs::remove(r / "mods");
             write_file(r / "mods" / "new.jar", "placed since");
         },
         RemoveOutcome::changed,
         [](const fs::path& r, const fs::path&) {
             EXPECT_EQ(read_file(r / "mods" / "new.jar"), "placed since");
         }},
        {"a folder that became a file",
         {"extra.cfg"},
         [](const fs::path& r) { write_file(r / "extra.cfg" / "in", "x"); },
         [](const fs::path& r) {
             fs::remove_all(r / "extra.cfg");
             write_file(r / "extra.cfg", "placed since");
         },
         RemoveOutcome::changed,
         [](const fs::path& r, const fs::path&) {
             EXPECT_EQ(read_file(r / "extra.cfg"), "placed since");
         }},
        {"a file replaced by another file",
         {"a.jar"},
         [](const fs::path& r) { write_file(r / "a.jar", "old"); },
         [](const fs::path& r) {
             write_file(r / "b.jar", "new");
             fs::rename(r / "b.jar", r / "a.jar");
         },
         RemoveOutcome::changed,
         [](const fs::path& r, const fs::path&) { EXPECT_EQ(read_file(r / "a.jar"), "new"); }},
        {"a folder on the way became a link",
         {"config", "precious"},
         [](const fs::path& r) { write_file(r / "config" / "precious", "x"); },
         [](const fs::path& r) {
             fs::remove_all(r / "config");
             fs::create_directory_symlink(r.parent_path() / "outside", r / "config");
         },
         RemoveOutcome::changed,
         [](const fs::path&, const fs::path& outside) {
             EXPECT_EQ(read_file(outside / "precious"), "keep");
         }},
        {"already gone",
         {"gone"},
         [](const fs::path& r) { write_file(r / "gone", "x"); },
         [](const fs::path& r) { fs::remove(r / "gone"); },
         RemoveOutcome::changed,
         [](const fs::path&, const fs::path&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path root = tmp / "c";
        const fs::path outside = tmp / "outside";
        write_file(outside / "precious", "keep");
        fs::create_directories(root);
        c.arrange(root);
        const EntryStamp seen = stamp_of(root, c.path);
        if (c.change) c.change(root);
        EXPECT_EQ(remove_seen_entry(root, c.path, seen), c.expected);
        c.check(root, outside);
        // Removed once: a second removal finds nothing of what it saw.
        EXPECT_EQ(remove_seen_entry(root, c.path, seen), RemoveOutcome::changed);
    }
}

TEST(FindEntryBelow, NothingIsFoundThroughALink) {
    TempDir tmp;
    write_file(tmp / "outside" / "x.jar", "x");
    write_file(tmp / "c" / "real" / "x.jar", "x");
    fs::create_directory_symlink(tmp / "outside", tmp / "c" / "mods");
    EXPECT_EQ(find_entry_below(tmp / "c", {{"real", "x.jar"}})->kind, EntryKind::file);
    EXPECT_FALSE(find_entry_below(tmp / "c", {{"mods", "x.jar"}}));
    EXPECT_EQ(find_entry_below(tmp / "c", {{"mods"}})->kind, EntryKind::link);
    EXPECT_FALSE(find_entry_below(tmp / "c", {{"missing"}}));
}

}  // namespace
}  // namespace quorvane::platform
