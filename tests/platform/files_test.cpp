#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

TEST(PlatformFiles, ExistenceWithAndWithoutFollowingLinks) {
    TempDir dir;
    write_file(dir / "file", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    struct Case {
        const char* name;
        bool entry, path;
    };
    for (const Case& c : {Case{"file", true, true}, Case{"folder", true, true},
                          Case{"link", true, true}, Case{"dangling", true, false},
                          Case{"missing", false, false}, Case{"file/below", false, false}}) {
        EXPECT_EQ(platform::entry_exists(dir / c.name), c.entry) << c.name;
        EXPECT_EQ(platform::path_exists(dir / c.name), c.path) << c.name;
    }
}

TEST(PlatformFiles, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const auto target = dir / "settings.json";
    write_file(target, "a much longer old content");
    ASSERT_TRUE(platform::write_file_atomic(target, "new"));
    EXPECT_EQ(platform::read_whole_file(target).value(), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const auto written = platform::write_file_atomic(dir / "no-folder" / "x", "y");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::no_such_file_or_directory);
}

TEST(PlatformFiles, AppendCreatesThenAddsAtTheEnd) {
    TempDir dir;
    platform::append_to_file(dir / "a.log", "one\n");
    platform::append_to_file(dir / "a.log", "two\n");
    EXPECT_EQ(read_file(dir / "a.log"), "one\ntwo\n");
    platform::append_to_file(dir / "no-folder" / "a.log", "dropped\n");  // no error to report
    EXPECT_FALSE(fs::exists(dir / "no-folder"));
}

TEST(PlatformFiles, ReadAndRemoveReportTheSystemError) {
    TempDir dir;
    EXPECT_EQ(platform::read_whole_file(dir / "missing").error(),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(platform::remove_file(dir / "missing").error(), std::errc::no_such_file_or_directory);
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(platform::remove_file(dir / "folder"));
    EXPECT_TRUE(fs::exists(dir / "folder"));
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_TRUE(platform::remove_file(dir / "dangling"));
    EXPECT_FALSE(platform::entry_exists(dir / "dangling"));
}

}  // namespace
}  // namespace quorvane::test
