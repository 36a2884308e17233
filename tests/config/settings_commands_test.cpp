// The settings commands against a real config.json in a temporary data directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "build_settings.hpp"
#include "config/settings_commands.hpp"
#include "config_fixture.hpp"

namespace quorvane::config {
namespace {

using test::read_file;
using test::write_file;

class SettingsCommands : public test::DataDirTest {
protected:
    // Parses the file directly instead of calling load_config, whose repairs could hide a wrong
    // value that a setter had written. If parsing fails, the test is marked failed and defaults
    // are returned so that the caller can go on.
    LauncherConfig stored() const {
        auto c = json::from_json<LauncherConfig>(read_file(config_path()));
        EXPECT_TRUE(c) << c.error().text();
        return c ? *c : LauncherConfig{};
    }
};

// No data directory is made beforehand, so the first accepted locale also shows that a setter
// creates the folder and the file. Input is trimmed and lowercased before it is compared with the
// three allowed codes.
TEST_F(SettingsCommands, LocaleIsNormalisedOrRefusedBeforeAnyFileAccess) {
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {" UK ", "uk"}, {"en", "en"}, {"\tRu\n", "ru"}}) {
        auto r = set_locale(in);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(stored().locale, out);
        EXPECT_EQ(*get_locale(), out);
    }
    const std::string before = read_file(config_path());
    // The last entry is written in Cyrillic letters and must not pass for "uk". An inner space or
    // a region suffix is refused as well, since only the ends are trimmed.
    for (const std::string bad : {"de", "", "ru-RU", "r u", "ук"}) {
        auto r = set_locale(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "locale must be ru, en, or uk");
        EXPECT_EQ(read_file(config_path()), before);
    }
    // A refused locale does not even create the data directory.
    ::setenv("LOCALAPPDATA", (base.path() / "elsewhere").c_str(), 1);
    EXPECT_FALSE(set_locale("de"));
    EXPECT_FALSE(std::filesystem::exists(base.path() / "elsewhere"));
}

// The allowed list is enforced by set_locale alone. Loading does not repair the value, so callers
// of get_locale must be ready for a code outside that list.
TEST_F(SettingsCommands, HandEditedLocaleIsAnsweredAsStored) {
    make_data_dir();
    write_file(config_path(), R"({"ram_gb": 2, "locale": "de"})");
    EXPECT_EQ(*get_locale(), "de");
}

// The setter clamps before it stores, so the file itself holds the limited value: 0 and 1 are
// stored as 2, and the largest 32-bit number as this machine's maximum.
TEST_F(SettingsCommands, MemorySettingIsClamped) {
    const auto max = memory_limits().max_gb;
    for (const auto& [in, out] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 2}, {1, 2}, {2, 2}, {4294967295u, max}}) {
        ASSERT_TRUE(set_ram_gb(in));
        EXPECT_EQ(stored().ram_gb, out) << in;
        EXPECT_EQ(*get_ram_gb(), out);
    }
    EXPECT_EQ(get_memory_limits(), memory_limits());
}

TEST_F(SettingsCommands, FlagsAndServerInfo) {
    // There is no config file yet, so this answer and the first flag values below come from the
    // defaults.
    auto info = get_game_server_info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->host, build::game_server_host);
    EXPECT_EQ(info->port, 25565);
    EXPECT_EQ(json::to_json(*info),
              "{\"host\":\"" + std::string(build::game_server_host) + "\",\"port\":25565}");

    EXPECT_TRUE(*get_quick_join());
    ASSERT_TRUE(set_quick_join(false));
    EXPECT_FALSE(*get_quick_join());
    EXPECT_FALSE(*get_onboarding_done());
    ASSERT_TRUE(set_onboarding_done(true));
    EXPECT_TRUE(*get_onboarding_done());
    // Each setter loads the whole config, changes one field and saves it all, so setting the
    // second flag must not undo the first.
    EXPECT_FALSE(stored().quick_join);
    EXPECT_TRUE(stored().onboarding_done);

    // A setter rewrites the file even when the value does not change.
    struct stat before {};
    ::stat(config_path().c_str(), &before);
    ASSERT_TRUE(set_quick_join(false));
    struct stat after {};
    ::stat(config_path().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
}

// Setters load before they save, so a file that cannot be parsed stops them too, and the user's
// text is not replaced by defaults. The reported column 16 is the closing brace, where the missing
// key becomes certain. set_locale gets a valid code here, so its error comes from the file and not
// from the locale check.
TEST_F(SettingsCommands, BrokenFileFailsEveryLoadingCommandAndStaysUnchanged) {
    make_data_dir();
    const std::string broken = R"({"locale": "en"})";
    write_file(config_path(), broken);
    const std::string text = "missing field `ram_gb` at line 1 column 16";
    EXPECT_EQ(get_locale().error(), text);
    EXPECT_EQ(get_ram_gb().error(), text);
    EXPECT_EQ(get_quick_join().error(), text);
    EXPECT_EQ(get_onboarding_done().error(), text);
    EXPECT_EQ(get_game_server_info().error(), text);
    EXPECT_EQ(set_locale("en").error(), text);
    EXPECT_EQ(set_ram_gb(4).error(), text);
    EXPECT_EQ(set_quick_join(true).error(), text);
    EXPECT_EQ(set_onboarding_done(true).error(), text);
    EXPECT_EQ(read_file(config_path()), broken);
    // These two commands do not depend on config.json, so they still answer while it is broken.
    EXPECT_EQ(get_install_dir(), (base.path() / "Project Quorvane").string());
    EXPECT_GE(get_memory_limits().max_gb, 2u);
}

}  // namespace
}  // namespace quorvane::config
