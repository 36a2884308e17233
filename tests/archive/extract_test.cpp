// Unpacking zip and tar.gz archives: every zip method, both archive kinds, and the archives that
// must be refused or have entries skipped. The archives are made by tests/data/archive/
// make_archives.py (Python, 7-Zip for Deflate64, zstd), once per build tree.
#include <sys/stat.h>
#include <map>

#include <gtest/gtest.h>

#include "common/archive/archive.hpp"
#include "support/fixture_cache.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using quorvane::archive::extract_archive;
using quorvane::archive::Limits;

namespace {

const fs::path& fixtures() {
    static const fs::path dir = quorvane::test::cached_fixture(
        "archives", fs::path(QUORVANE_TEST_DATA_DIR) / "make_archives.py");
    return dir;
}

// Every entry below `root` (no links followed): "d" for a folder, else "x" or "-" for the
// executable bit and the file's content.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        auto rel = fs::relative(it->path(), root).string();
        auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            tree[rel] = "link";
        } else if (fs::is_directory(status)) {
            tree[rel] = "d";
        } else {
            bool exec = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            tree[rel] = std::string(exec ? "x" : "-") + quorvane::test::read_file(it->path());
        }
    }
    return tree;
}

class GoodArchive : public testing::TestWithParam<const char*> {};

TEST_P(GoodArchive, UnpacksTheTreeWithItsExecutableBits) {
    quorvane::test::TempDir tmp;
    auto dest = tmp / "out";
    auto result = extract_archive(fixtures() / GetParam(), dest);
    ASSERT_TRUE(result) << result.error().text;
    auto expected = tree_of(fixtures() / "expected");
    auto got = tree_of(dest);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [path, entry] : expected) {
        ASSERT_TRUE(got.count(path)) << path;
        EXPECT_TRUE(got[path] == entry) << path << " differs";
    }
    EXPECT_EQ(got["runtime/bin/java"][0], 'x');
    EXPECT_EQ(got["runtime/release"][0], '-');
}

INSTANTIATE_TEST_SUITE_P(Methods, GoodArchive,
                         testing::Values("good-stored.zip", "good-deflate.zip",
                                         "good-deflate64.zip", "good-bzip2.zip", "good-lzma.zip",
                                         "good-xz.zip", "good-zstd.zip", "good-zip64.zip",
                                         "good.tar.gz", "good-dot-prefix.tar.gz",
                                         "good-two-members.tar.gz"));

struct BadCase {
    const char* file;
    const char* error_part;
    Limits limits = {};
};

class BadArchive : public testing::TestWithParam<BadCase> {};

TEST_P(BadArchive, FailsWithAClearErrorAndWritesNothingOutside) {
    quorvane::test::TempDir tmp;
    auto dest = tmp / "out";
    auto result = extract_archive(fixtures() / GetParam().file, dest, GetParam().limits);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find(GetParam().error_part), std::string::npos)
        << result.error().text;
    // A fault of the archive is no failure of the disk: it names no place there.
    EXPECT_TRUE(result.error().at.empty()) << result.error().at;
    // Nothing lands beside the destination or at the absolute names the archives carry.
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
        EXPECT_EQ(entry.path().filename(), "out");
    }
    EXPECT_FALSE(fs::exists("/tmp/quorvane-evil.txt"));
    EXPECT_FALSE(fs::exists(dest / "runtime\\bin\\java"));
}

constexpr Limits small_cap{.max_entries = 10, .max_unpacked_bytes = 1 << 20};

INSTANTIATE_TEST_SUITE_P(
    Refused, BadArchive,
    testing::Values(
        BadCase{"bad-dotdot.zip", "\"../evil.txt\" leaves the destination folder"},
        BadCase{"bad-dotdot-inner.zip", "leaves the destination folder"},
        BadCase{"bad-absolute.zip", "\"/tmp/quorvane-evil.txt\" is an absolute path"},
        BadCase{"bad-drive.zip", "has a drive prefix"},
        BadCase{"bad-backslash.zip", "has a backslash in its name"},
        BadCase{"bad-dotdot.tar.gz", "leaves the destination folder"},
        BadCase{"bad-absolute.tar.gz", "is an absolute path"},
        BadCase{"bad-backslash.tar.gz", "has a backslash in its name"},
        BadCase{"bad-crc.zip", "ZIP bad CRC"}, BadCase{"bad-crc-deflate.zip", "ZIP bad CRC"},
        BadCase{"bad-crc-deflate64.zip", "\"runtime/lib/modules\": bad CRC-32"},
        BadCase{"bad-size.zip", "wrong size"},
        BadCase{"bad-encrypted.zip", "\"ok.txt\": is encrypted"},
        BadCase{"bad-crc.tar.gz", "gzip data is damaged: incorrect data check"},
        BadCase{"bad-truncated.tar.gz", "runcated"},
        BadCase{"bomb-declared.zip", "passes the cap of 4294967296 unpacked bytes"},
        BadCase{"bomb-deflate.zip", "passes the cap of 1048576 unpacked bytes", small_cap},
        BadCase{"bomb-lying.zip", "\"zeros\" passes the cap of 1048576 unpacked bytes", small_cap},
        BadCase{"bomb.tar.gz", "passes the cap of 1048576 unpacked bytes", small_cap},
        BadCase{"many.zip", "more than the cap of 10", small_cap},
        BadCase{"many.tar.gz", "passes the cap of 10 entries", small_cap},
        BadCase{"not-an-archive.bin", "unknown archive format"}));

class SkippedEntries : public testing::TestWithParam<const char*> {};

TEST_P(SkippedEntries, LinksDevicesAndEmptyNamesAreNotMade) {
    quorvane::test::TempDir tmp;
    auto result = extract_archive(fixtures() / GetParam(), tmp / "out");
    ASSERT_TRUE(result) << result.error().text;
    std::map<std::string, std::string> expected{{"kept.txt", "-kept\n"}};
    EXPECT_EQ(tree_of(tmp / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Archives, SkippedEntries,
                         testing::Values("skip-entries.zip", "skip-entries.tar.gz"));

// A link already in the destination is never followed, whichever archive kind writes there.
TEST(ExtractArchive, NeverWritesThroughALinkInTheDestination) {
    for (const char* file : {"good-deflate.zip", "good-deflate64.zip", "good.tar.gz"}) {
        quorvane::test::TempDir tmp;
        fs::create_directories(tmp / "elsewhere");
        fs::create_directories(tmp / "out/runtime");
        fs::create_directory_symlink(tmp / "elsewhere", tmp / "out/runtime/bin");
        auto result = extract_archive(fixtures() / file, tmp / "out");
        ASSERT_FALSE(result) << file;
        EXPECT_NE(result.error().text.find("\"runtime/bin"), std::string::npos)
            << result.error().text;
        // The link is where the unpacking was stopped.
        EXPECT_EQ(result.error().at, tmp / "out/runtime/bin") << file;
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere")) << file;
    }
}

TEST(ExtractArchive, ReplacesFilesAlreadyThereAndTakesTheEntryMode) {
    quorvane::test::TempDir tmp;
    quorvane::test::write_file(tmp / "out/runtime/release", "old content that is longer");
    fs::permissions(tmp / "out/runtime/release", fs::perms::owner_all);
    ASSERT_TRUE(extract_archive(fixtures() / "good-xz.zip", tmp / "out"));
    EXPECT_EQ(quorvane::test::read_file(tmp / "out/runtime/release"), "JAVA_VERSION=\"17.0.15\"\n");
    auto perms = fs::status(tmp / "out/runtime/release").permissions();
    EXPECT_EQ(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST(ExtractArchive, MissingArchiveIsAnError) {
    quorvane::test::TempDir tmp;
    auto result = extract_archive(tmp / "absent.zip", tmp / "out");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find("No such file or directory (os error 2)"), std::string::npos)
        << result.error().text;
    EXPECT_EQ(result.error().at, tmp / "absent.zip");
}

}  // namespace
