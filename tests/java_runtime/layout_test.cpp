// Where a runtime sits inside an unpacked archive, and how it is put in place: whole or not at
// all, never followed through links, a zero-byte executable counted as missing.
#include <unistd.h>

#include <gtest/gtest.h>

#include "gravit/java_runtime/jre_layout.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace quorvane::gravit;
using quorvane::test::read_file;
using quorvane::test::TempDir;
using quorvane::test::write_file;

namespace {

struct LayoutCase {
    const char* label;
    std::vector<const char*> files;  // relative to the unpacked folder
    const char* root;                // expected runtime root, "" for the folder itself
};

class JreRoot : public testing::TestWithParam<LayoutCase> {};

TEST_P(JreRoot, IsFoundAtTheTopOrOneFolderDown) {
    TempDir tmp;
    for (const char* f : GetParam().files) write_file(tmp / f, "x");
    auto root = find_jre_root(tmp.path());
    if (GetParam().root == nullptr) {
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error().text(), "Launch: JRE archive has unexpected layout (no bin/java)");
    } else {
        ASSERT_TRUE(root) << root.error().text();
        EXPECT_EQ(*root, std::string(GetParam().root).empty() ? tmp.path() : tmp / GetParam().root);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JreRoot,
    testing::Values(
        LayoutCase{"root", {"bin/java", "lib/modules"}, ""},
        LayoutCase{"one_top_folder",
                   {"jdk-17.0.15+6-jre/bin/java", "jdk-17.0.15+6-jre/release"},
                   "jdk-17.0.15+6-jre"},
        // The first folder (by name) that holds a runtime wins.
        LayoutCase{
            "two_top_folders", {"b-jre/bin/java", "a-jre/bin/java", "a-docs/readme"}, "a-jre"},
        LayoutCase{"two_levels_down", {"outer/jdk/bin/java"}, nullptr},
        LayoutCase{"windows_runtime", {"jre/bin/java.exe", "jre/bin/javaw.exe"}, nullptr},
        LayoutCase{"no_runtime", {"readme.txt"}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(JreRoot, LinkToARuntimeIsNotFollowed) {
    TempDir tmp;
    write_file(tmp / "elsewhere/bin/java", "x");
    fs::create_directories(tmp / "unpacked");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "unpacked/jre");
    EXPECT_FALSE(find_jre_root(tmp / "unpacked"));
}

TEST(JavaInstalled, NeedsANonEmptyExecutable) {
    TempDir tmp;
    const auto java = tmp / "bin/java";
    EXPECT_FALSE(java_installed(tmp.path()));
    write_file(java, "");
    fs::permissions(java, fs::perms::owner_all);
    EXPECT_FALSE(java_installed(tmp.path()));  // what an interrupted copy leaves
    write_file(java, "#!/bin/sh\n");
    fs::permissions(java, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(java_installed(tmp.path()));  // what an archive without Unix modes leaves
    fs::permissions(java, fs::perms::owner_all);
    EXPECT_TRUE(java_installed(tmp.path()));
    fs::remove(java);
    fs::create_directory(java);
    EXPECT_FALSE(java_installed(tmp.path()));
    EXPECT_EQ(java_executable(tmp.path()), tmp / "bin/java");
}

TEST(StagingDir, IsUniquePerInstallAndBesideTheJavaFolder) {
    auto first = new_jre_staging_dir("/data/java/17");
    auto second = new_jre_staging_dir("/data/java/17");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), fs::path("/data/java"));
    auto prefix = ".jre-staging-" + std::to_string(::getpid()) + "-";
    EXPECT_TRUE(first.filename().string().starts_with(prefix)) << first;
    EXPECT_EQ(new_jre_staging_dir("java").parent_path(), fs::path("java"));
}

TEST(InstallJreTree, ReplacesABrokenRuntimeWhole) {
    TempDir tmp;
    auto java_dir = tmp / "java/17";
    write_file(java_dir / "bin/java", "");  // left by an interrupted copy
    write_file(java_dir / "lib/stale", "old");
    auto staging = tmp / "java/.jre-staging-1-0";
    write_file(staging / "unpacked/jre/bin/java", "new java");
    write_file(staging / "unpacked/jre/lib/modules", "modules");
    ASSERT_TRUE(install_jre_tree(staging / "unpacked/jre", java_dir, staging));
    EXPECT_EQ(read_file(java_dir / "bin/java"), "new java");
    EXPECT_EQ(read_file(java_dir / "lib/modules"), "modules");
    EXPECT_FALSE(fs::exists(java_dir / "lib/stale"));
    // The old folder waits in the staging folder, which the caller removes.
    EXPECT_TRUE(fs::exists(staging / "previous/lib/stale"));
}

TEST(InstallJreTree, MovesIntoAMissingOrEmptyFolder) {
    for (bool exists : {false, true}) {
        TempDir tmp;
        auto java_dir = tmp / "java/17";
        if (exists) fs::create_directories(java_dir);
        auto staging = tmp / "java/.jre-staging-1-0";
        write_file(staging / "unpacked/bin/java", "java");
        ASSERT_TRUE(install_jre_tree(staging / "unpacked", java_dir, staging));
        EXPECT_EQ(read_file(java_dir / "bin/java"), "java");
    }
}

// A profile without a Java version installs into the java folder itself, beside the runtimes
// of the other versions: those stay.
TEST(InstallJreTree, FolderHoldingOtherRuntimesGetsACopy) {
    TempDir tmp;
    auto java_dir = tmp / "java";
    write_file(java_dir / "17/bin/java", "java 17");
    auto staging = tmp / ".jre-staging-1-0";
    write_file(staging / "unpacked/bin/java", "java");
    write_file(staging / "unpacked/lib/modules", "modules");
    ASSERT_TRUE(install_jre_tree(staging / "unpacked", java_dir, staging));
    EXPECT_EQ(read_file(java_dir / "bin/java"), "java");
    EXPECT_EQ(read_file(java_dir / "lib/modules"), "modules");
    EXPECT_EQ(read_file(java_dir / "17/bin/java"), "java 17");
    EXPECT_FALSE(fs::exists(java_dir / "bin/java.partial"));
}

TEST(InstallJreTree, WithoutAParentFolderCopiesIntoTheJavaFolder) {
    TempDir tmp;
    auto here = fs::current_path();
    fs::current_path(tmp.path());
    write_file("java/.jre-staging-1-0/unpacked/bin/java", "java");
    auto installed =
        install_jre_tree("java/.jre-staging-1-0/unpacked", "java", "java/.jre-staging-1-0");
    fs::current_path(here);
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_EQ(read_file(tmp / "java/bin/java"), "java");
}

TEST(CopyDirTree, CopiesOverExistingFilesKeepsOthersAndSkipsLinks) {
    TempDir tmp;
    write_file(tmp / "src/bin/java", "java");
    write_file(tmp / "src/lib/a/b", "deep");
    write_file(tmp / "outside", "secret");
    fs::create_symlink(tmp / "outside", tmp / "src/lib/link");
    write_file(tmp / "dst/lib/a/b", "old");
    write_file(tmp / "dst/extra", "mine");
    ASSERT_TRUE(copy_dir_tree(tmp / "src", tmp / "dst"));
    EXPECT_EQ(read_file(tmp / "dst/bin/java"), "java");
    EXPECT_EQ(read_file(tmp / "dst/lib/a/b"), "deep");
    EXPECT_EQ(read_file(tmp / "dst/extra"), "mine");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "dst/lib/link")));
}

TEST(CopyDirTree, MissingSourceIsAnIoError) {
    TempDir tmp;
    auto copied = copy_dir_tree(tmp / "absent", tmp / "dst");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text_within(tmp.path()),
              "IO: No such file or directory (os error 2): absent");
}

TEST(ExtractZip, ReaderErrorsAreIoErrors) {
    TempDir tmp;
    write_file(tmp / "bundle.zip", "<html>404</html>");
    auto unpacked = extract_zip(tmp / "bundle.zip", tmp / "out");
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error().text(), "IO: unknown archive format (neither zip nor gzip)");
}

}  // namespace
