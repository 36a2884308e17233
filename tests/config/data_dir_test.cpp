// The data directory, the one-time move of the older layout and updater.log, in temporary
// folders standing in for LOCALAPPDATA.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "config/data_dir.hpp"
#include "config_fixture.hpp"
#include "platform/paths.hpp"

namespace quorvane::config {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// The old folders are placed next to the new data directory under the same temporary base. SetUp
// only names the data directory, so each test starts without it and the code under test has to
// create it.
class DataDir : public test::DataDirTest {
protected:
    fs::path old_data() const { return base.path() / "QuorvaneLauncher"; }
    fs::path old_programs() const { return base.path() / "Programs" / "Project Quorvane"; }
    fs::path log_path() const { return data_dir / "updater.log"; }

    // The messages of updater.log, without their time stamps.
    std::vector<std::string> log_messages() const {
        std::vector<std::string> out;
        // No log yields an empty list, so a test can compare messages without first checking for
        // the file.
        if (!fs::exists(log_path())) return out;
        std::istringstream in(read_file(log_path()));
        // The pattern is compiled once and shared by later calls. A line in another form fails the
        // test, yet reading goes on, so the remaining lines are still checked.
        static const std::regex line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[update\] (.*)$)");
        for (std::string s; std::getline(in, s);) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(s, m, line)) << s;
            out.push_back(m[1]);
        }
        return out;
    }
};

// Walks down the order of sources: LOCALAPPDATA, then XDG_DATA_HOME, then HOME with .local/share.
// Each is removed or replaced before the next is tried.
TEST_F(DataDir, NamedFromLocalAppData) {
    EXPECT_EQ(launcher_data_dir(), base.path() / "Project Quorvane");
    EXPECT_FALSE(fs::exists(launcher_data_dir()));  // naming creates nothing
    ::setenv("LOCALAPPDATA", "", 1);
    // A variable that is set but empty still counts as set. The result is then a relative path,
    // and the later sources are not consulted.
    EXPECT_EQ(launcher_data_dir(), fs::path("Project Quorvane"));
    ::unsetenv("LOCALAPPDATA");
    // TearDown clears only LOCALAPPDATA, so this test has to put the other two variables back
    // itself. The values are copied into strings because setenv may invalidate the pointer that
    // getenv returned.
    const bool had_xdg = std::getenv("XDG_DATA_HOME") != nullptr;
    const std::string xdg = had_xdg ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(launcher_data_dir(), fs::path("/xdg/data/Project Quorvane"));
    ::unsetenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(launcher_data_dir(), fs::path("/home/someone/.local/share/Project Quorvane"));
    ::setenv("HOME", home.c_str(), 1);
    if (had_xdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
}

// With no old folder there is nothing to move, but the marker is still written so that later
// starts skip the search. The count of one shows that no log or other file came with it.
TEST_F(DataDir, FreshMachineGetsMarkerAndNoLog) {
    migrate_legacy_layout();
    EXPECT_EQ(read_file(data_dir / ".legacy-migrated"), "ok\n");
    EXPECT_FALSE(fs::exists(log_path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), {}), 1);
}

// The new folder wins each conflict: config.json and the options.txt of B exist on both sides, so
// the old copies stay behind and survive in the renamed folder. Everything else is moved across.
TEST_F(DataDir, OldDataFolderIsMergedAndRenamed) {
    write_file(old_data() / "config.json", "old");
    write_file(old_data() / "keybinds.json", "{}");
    // A marker in the old folder must not pass for the one in the new folder, or the move would be
    // skipped.
    write_file(old_data() / ".legacy-migrated", "old marker");
    write_file(old_data() / "clients" / "A" / "options.txt", "a");
    write_file(old_data() / "clients" / "B" / "options.txt", "b-old");
    write_file(data_dir / "config.json", "new");
    write_file(data_dir / "clients" / "B" / "options.txt", "b-new");
    // The link points at a folder inside the tree being merged, so following it would handle the
    // same files twice. After the rename its target path is gone; the is_symlink check below still
    // holds because it looks at the link itself.
    fs::create_directory_symlink(old_data() / "clients", old_data() / "link-to-clients");

    migrate_legacy_layout();

    const fs::path renamed = base.path() / "QuorvaneLauncher.migrated";
    EXPECT_FALSE(fs::exists(old_data()));
    EXPECT_EQ(read_file(data_dir / "config.json"), "new");
    EXPECT_EQ(read_file(renamed / "config.json"), "old");  // skipped, kept in the old folder
    EXPECT_EQ(read_file(data_dir / "keybinds.json"), "{}");
    EXPECT_EQ(read_file(data_dir / "clients" / "A" / "options.txt"), "a");
    EXPECT_EQ(read_file(data_dir / "clients" / "B" / "options.txt"), "b-new");
    EXPECT_EQ(read_file(renamed / "clients" / "B" / "options.txt"), "b-old");
    EXPECT_EQ(read_file(renamed / ".legacy-migrated"), "old marker");  // not carried over
    EXPECT_EQ(read_file(data_dir / ".legacy-migrated"), "ok\n");
    // The link moved as a link; nothing was copied through it.
    EXPECT_TRUE(fs::is_symlink(data_dir / "link-to-clients"));

    // Folder entries come in no fixed order, so only the first line and the last two are checked
    // by position and the others are searched for. A has no counterpart and is logged as one moved
    // folder; B exists on both sides, so it is entered and its file is reported alone.
    auto log = log_messages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(),
              "legacy migrate start root=" + data_dir.string() + " data=true programs=false");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "legacy migrate skip existing " + (data_dir / "config.json").string()),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "legacy migrate skip existing " +
                            (data_dir / "clients" / "B" / "options.txt").string()),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "legacy migrate moved " + (old_data() / "clients" / "A").string() + " -> " +
                            (data_dir / "clients" / "A").string()),
              log.end());
    EXPECT_EQ(log[log.size() - 2], "legacy migrate renamed data -> " + renamed.string());
    EXPECT_EQ(log.back(), "legacy migrate done");
}

// Kept at namespace scope so that the hook below can count its calls without capturing anything.
int repairs = 0;

// With one file in each old folder the order of messages is fixed, so the whole log can be
// compared: data is moved, then the program is copied, and both folders are renamed only after
// that.
TEST_F(DataDir, BothOldFoldersInOrder) {
    const auto exe = platform::launcher_executable_name();
    write_file(old_data() / "config.json", "old");
    write_file(old_programs() / std::string(exe), "binary");
    repairs = 0;
    set_shortcut_repair([] { ++repairs; });
    migrate_legacy_layout();
    // The hook is global state and outlives this test, so it is cleared before the next one can
    // trigger it.
    set_shortcut_repair(nullptr);

    EXPECT_EQ(repairs, 1);
    EXPECT_EQ(read_file(data_dir / std::string(exe)), "binary");
    EXPECT_TRUE(fs::exists(base.path() / "QuorvaneLauncher.migrated"));
    EXPECT_TRUE(fs::exists(base.path() / "Programs" / "Project Quorvane.migrated"));
    EXPECT_EQ(log_messages(),
              (std::vector<std::string>{
                  "legacy migrate start root=" + data_dir.string() + " data=true programs=true",
                  "legacy migrate moved " + (old_data() / "config.json").string() + " -> " +
                      (data_dir / "config.json").string(),
                  "legacy migrate copied exe " + (old_programs() / std::string(exe)).string() +
                      " -> " + (data_dir / std::string(exe)).string(),
                  "legacy migrate renamed data -> " +
                      (base.path() / "QuorvaneLauncher.migrated").string(),
                  "legacy migrate renamed programs -> " +
                      (base.path() / "Programs" / "Project Quorvane.migrated").string(),
                  "legacy migrate done"}));
}

// The rename target already exists, so the old folder keeps its name. The move still counts as
// finished, and the marker alone decides whether a later call does any work.
TEST_F(DataDir, TakenMigratedNameKeepsOldFolderButMarksDone) {
    write_file(old_data() / "a.txt", "a");
    fs::create_directories(base.path() / "QuorvaneLauncher.migrated");
    migrate_legacy_layout();
    EXPECT_TRUE(fs::exists(old_data()));
    EXPECT_TRUE(fs::exists(data_dir / ".legacy-migrated"));
    for (const auto& m : log_messages()) EXPECT_EQ(m.find("renamed"), std::string::npos) << m;

    // With the marker in place nothing happens again, though the old folder is still there.
    write_file(old_data() / "b.txt", "b");
    // An unchanged log shows that the second call returned before its start message, not merely
    // that it moved nothing.
    auto log_before = read_file(log_path());
    migrate_legacy_layout();
    EXPECT_FALSE(fs::exists(data_dir / "b.txt"));
    EXPECT_EQ(read_file(log_path()), log_before);
}

// A plain file occupies the path of the data directory. The old folder must stay complete, and
// with no marker possible a later start can try again.
TEST_F(DataDir, UnmakeableDataDirLeavesNoMarker) {
    write_file(old_data() / "a.txt", "a");
    write_file(base.path() / "Project Quorvane", "a file in the way");
    migrate_legacy_layout();
    EXPECT_TRUE(fs::exists(old_data() / "a.txt"));
    EXPECT_TRUE(fs::is_regular_file(data_dir));
}

// Unlike the merge above, this copy overwrites: f.txt changes from "old" to "f". The link to the
// outside folder is recreated as a link, so that folder's content is not pulled into the copy. A
// missing source is reported as false.
TEST_F(DataDir, CopyDirKeepsLinksAsLinks) {
    write_file(base.path() / "src" / "f.txt", "f");
    write_file(base.path() / "src" / "sub" / "g.txt", "g");
    write_file(base.path() / "outside" / "secret.txt", "s");
    fs::create_directory_symlink(base.path() / "outside", base.path() / "src" / "out");
    write_file(base.path() / "dst" / "f.txt", "old");
    ASSERT_TRUE(copy_dir_recursive(base.path() / "src", base.path() / "dst"));
    EXPECT_EQ(read_file(base.path() / "dst" / "f.txt"), "f");
    EXPECT_EQ(read_file(base.path() / "dst" / "sub" / "g.txt"), "g");
    EXPECT_TRUE(fs::is_symlink(base.path() / "dst" / "out"));
    EXPECT_FALSE(copy_dir_recursive(base.path() / "absent", base.path() / "dst2"));
}

// Each message goes to the log file and to standard error with identical bytes, time stamp
// included.
TEST_F(DataDir, UpdateLogAppendsTimestampedLines) {
    ::testing::internal::CaptureStderr();
    update_log("first");
    update_log("second line");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"first", "second line"}));
    EXPECT_EQ(err, read_file(log_path()));

    // A data directory that cannot be created: the line still goes to standard error.
    ::setenv("LOCALAPPDATA", (base.path() / "file").c_str(), 1);
    // The path that LOCALAPPDATA now names becomes a regular file, so no folder can be created
    // beneath it.
    write_file(base.path() / "file", "x");
    ::testing::internal::CaptureStderr();
    update_log("nowhere");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(" [update] nowhere\n"),
              std::string::npos);
}

}  // namespace
}  // namespace quorvane::config
