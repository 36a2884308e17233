// The update-helper mode's command line and the shortcut repair.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "config/data_dir.hpp"
#include "platform/shortcuts.hpp"
#include "platform/temp_dir.hpp"
#include "support/temp_dir.hpp"
#include "update_runner/shortcuts.hpp"
#include "update_runner/update_helper.hpp"

namespace {

using namespace quorvane;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

class HelperAndShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", (root / "appdata").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DESKTOP_DIR");
        fs::create_directories(root / "run");
        data_dir = config::launcher_data_dir();
        temp = platform::private_temp_dir(data_dir);
        fs::create_directories(data_dir);
        fs::create_directories(temp);
        fs::create_directories(root / "run");
    }
    void TearDown() override {
        for (const char* v : {"LOCALAPPDATA", "XDG_RUNTIME_DIR"}) ::unsetenv(v);
    }
    test::TempDir root;
    fs::path data_dir, temp;
};

TEST_F(HelperAndShortcuts, HelperModeRunsOnlyTheVerifiedInstaller) {
    EXPECT_FALSE(update_runner::run_update_helper({"prog", "--other", "1"}));
    EXPECT_FALSE(update_runner::run_update_helper({"prog"}));
    // A foreign installer path (even an existing file) ends the mode without running it.
    write_file(root / "evil.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    write_file(temp / "quorvane-update-helper", "x");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(update_runner::run_update_helper(
        {"prog", "--hidden-update", "12x", (root / "evil.sh").string()}));
    EXPECT_TRUE(update_runner::run_update_helper(
        {"prog", "--hidden-update", "1", (root / "evil.sh").string()}));
    EXPECT_TRUE(update_runner::run_update_helper(
        {"prog", "--hidden-update", "1", (temp / "missing.sh").string()}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(root / "ran"));
    EXPECT_TRUE(fs::exists(temp / "quorvane-update-helper"));

    // The verified installer: runs into the data directory after the (ended) process, the helper
    // file goes.
    const fs::path verified = temp / platform::installer_download_name();
    write_file(verified,
               "#!/bin/sh\nfor a; do case \"$a\" in --prefix=*) d=${a#--prefix=};; esac; done\n"
               "printf '%s' \"$*\" > \"$d/installer-args\"\n");
    EXPECT_TRUE(update_runner::run_update_helper(
        {"prog", "--hidden-update", "+999999999", verified.string()}));
    EXPECT_EQ(read_file(data_dir / "installer-args"),
              "--prefix=" + data_dir.string() + " --skip-license --exclude-subdir");
    EXPECT_FALSE(fs::exists(temp / "quorvane-update-helper"));
}

TEST_F(HelperAndShortcuts, RepairRewritesOnlyExistingShortcuts) {
    const auto places = platform::launcher_shortcut_paths();
    fs::create_directories(places.menu.parent_path());
    write_file(places.menu, "[Desktop Entry]\nExec=/old/place\n");
    update_runner::repair_shortcuts();  // nothing installed: nothing happens
    EXPECT_EQ(read_file(places.menu), "[Desktop Entry]\nExec=/old/place\n");

    write_file(data_dir / "quorvane-launcher", "x");
    update_runner::repair_shortcuts();
    const std::string text = read_file(places.menu);
    EXPECT_EQ(text, platform::launcher_shortcut_text(data_dir / "quorvane-launcher", data_dir));
    EXPECT_NE(text.find("Exec=\"" + (data_dir / "quorvane-launcher").string() + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(places.desktop));
    EXPECT_NE(read_file(data_dir / "updater.log").find("shortcut repaired " + places.menu.string()),
              std::string::npos);
}

TEST_F(HelperAndShortcuts, DesktopFolderFromTheUserDirsFile) {
    ::unsetenv("XDG_CONFIG_HOME");
    const fs::path home = root / "home";
    struct Case {
        std::string line;
        fs::path desktop;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"", home / "Рабочий стол"},
        {"  XDG_DESKTOP_DIR = \"/srv/d\\\"q\"", "/srv/d\"q"},
        {"# XDG_DESKTOP_DIR=\"$HOME/x\"", home / "Desktop"},
        {"XDG_DESKTOP_DIR=\"relative\"", home / "Desktop"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"", home / "Desktop"},
    };
    for (const auto& c : cases) {
        write_file(home / ".config" / "user-dirs.dirs",
                   "XDG_MUSIC_DIR=\"$HOME/m\"\n" + c.line + "\n");
        EXPECT_EQ(platform::launcher_shortcut_paths().desktop,
                  c.desktop / "com.quorvane.launcher.desktop")
            << c.line;
    }
}

TEST(ShortcutText, ExecArgumentIsQuotedAndEscaped) {
    const std::string text = platform::launcher_shortcut_text("/h/a \"b\" $c%d\\e", "/h");
    EXPECT_NE(text.find("Exec=\"/h/a \\\\\"b\\\\\" \\\\$c%%d\\\\\\\\e\"\n"), std::string::npos)
        << text;
}

}  // namespace
