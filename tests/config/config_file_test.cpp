// config.json: exact written bytes, the repair rules, when the file is written back, and the
// error texts (a file that cannot be loaded is never touched).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "config/launcher_config.hpp"
#include "config_fixture.hpp"

namespace quorvane::config {
namespace {

using build::site_host;
using test::read_file;
using test::write_file;

// The pattern arrives at run time, so fmt::runtime is needed to skip the compile-time check of the
// format string. Each {} is filled with the build's own site_host, which keeps the expectations
// valid for whatever host the build is set to.
std::string site(std::string_view pattern) {
    return fmt::format(fmt::runtime(pattern), site_host);
}

// Every save replaces the file by rename, so a new inode means the file was written.
ino_t inode(const std::filesystem::path& p) {
    // A path that cannot be examined gives 0, so callers create the file before they take the
    // number they compare against.
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ConfigFile : public test::DataDirTest {
protected:
    // The base fixture only names the data directory. It has to exist before a save, because
    // save_config does not create it: OsErrorsCarryTheirNumber shows a save into an absent folder
    // failing.
    void SetUp() override {
        DataDirTest::SetUp();
        make_data_dir();
    }
};

// Pins the whole layout: the key order, the two-space indent, list items one per line, and no
// newline after the closing brace. Every field is set by hand, so no default can change the
// expected text.
TEST_F(ConfigFile, SavedTextIsExact) {
    LauncherConfig c;
    c.ram_gb = 6;
    c.gravit_ws_url = "wss://h/ls/api";
    c.gravit_http_url = "https://h/ls";
    c.auth_api_url = "https://a";
    c.auth_api_fallback_urls = {"https://b", "https://c"};
    c.gravit_secure_token = "tok\"en\\";
    c.profile_uuid = std::nullopt;
    c.region = "RU";
    c.game_server_host = "play.h";
    c.game_server_port = 25565;
    c.quick_join = true;
    c.onboarding_done = false;
    c.gravit_bearer_token = "ab";
    c.locale = "uk";
    c.discord_client_id = "123\u00e9";
    ASSERT_TRUE(save_config(c, data_dir));
    EXPECT_EQ(read_file(config_path()),
              "{\n"
              "  \"ram_gb\": 6,\n"
              "  \"gravit_ws_url\": \"wss://h/ls/api\",\n"
              "  \"gravit_http_url\": \"https://h/ls\",\n"
              "  \"auth_api_url\": \"https://a\",\n"
              "  \"auth_api_fallback_urls\": [\n"
              "    \"https://b\",\n"
              "    \"https://c\"\n"
              "  ],\n"
              "  \"gravit_secure_token\": \"tok\\\"en\\\\\",\n"
              "  \"profile_uuid\": null,\n"
              "  \"region\": \"RU\",\n"
              "  \"game_server_host\": \"play.h\",\n"
              "  \"game_server_port\": 25565,\n"
              "  \"quick_join\": true,\n"
              "  \"onboarding_done\": false,\n"
              "  \"gravit_bearer_token\": \"ab\",\n"
              "  \"locale\": \"uk\",\n"
              "  \"discord_client_id\": \"123\xC3\xA9\"\n"
              "}");

    // An empty list stays on the key's own line as [], unlike the filled list above, and a
    // profile_uuid with a value is a quoted string where the unset one was null.
    c.auth_api_fallback_urls.clear();
    c.profile_uuid = "p-1";
    ASSERT_TRUE(save_config(c, data_dir));
    auto text = read_file(config_path());
    EXPECT_NE(text.find("\n  \"auth_api_fallback_urls\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("\n  \"profile_uuid\": \"p-1\",\n"), std::string::npos);
    // Nothing but the saved file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir), {}), 1);
}

// The first load finds no file, so it returns the defaults and also writes them. The second load
// must find nothing to repair in that output, otherwise each start would write the file again.
TEST_F(ConfigFile, MissingFileGetsDefaultsOnceAndThenIsOnlyRead) {
    auto loaded = load_config(data_dir);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(*loaded, default_config());
    EXPECT_EQ(loaded->ram_gb, memory_limits().recommended_gb);
    EXPECT_EQ(read_file(config_path()), render_config(*loaded));
    EXPECT_EQ(read_file(config_path()).back(), '}');

    // Comparing text could not reveal a rewrite with identical bytes. The inode changes on each
    // save, so an equal number shows that the second load only read.
    auto before = inode(config_path());
    auto again = load_config(data_dir);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *loaded);
    EXPECT_EQ(inode(config_path()), before);
}

// Absent optional keys are filled in memory from the defaults of LauncherConfig, and this alone is
// no reason to write: the file keeps its single key.
TEST_F(ConfigFile, DefaultsNeedNoRepair) {
    LauncherConfig expected;
    // 2 is the lower bound of the memory clamp, and the upper bound does not fall below it, so
    // this value is left alone on a machine of any size. The other tests here use 2 for the same
    // reason.
    expected.ram_gb = 2;
    write_file(config_path(), "{\"ram_gb\": 2}");
    auto loaded = load_config(data_dir);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(*loaded, expected);
    EXPECT_EQ(loaded->gravit_ws_url, site("wss://{}/launchserver/api"));
    EXPECT_EQ(loaded->gravit_http_url, site("https://{}/launchserver"));
    EXPECT_EQ(loaded->auth_api_url, site("https://{}"));
    EXPECT_EQ(loaded->auth_api_fallback_urls,
              (std::vector<std::string>{site("https://api.{}"),
                                        std::string(build::fallback_api_origin)}));
    EXPECT_EQ(loaded->game_server_host, build::game_server_host);
    EXPECT_EQ(loaded->game_server_port, 25565);
    // For the two tokens just the length is checked, so their text is not repeated here.
    EXPECT_EQ(loaded->gravit_secure_token.size(), 23u);
    EXPECT_EQ(loaded->gravit_bearer_token.size(), 64u);
    EXPECT_EQ(loaded->discord_client_id, build::discord_app_id);
    EXPECT_EQ(read_file(config_path()), "{\"ram_gb\": 2}");
}

struct BadFile {
    std::string content;
    std::string error;
};

TEST_F(ConfigFile, UnloadableFileIsReportedAndLeftUntouched) {
    const BadFile cases[] = {
        {"{}", "missing field `ram_gb` at line 1 column 2"},
        {"{\n  \"locale\": \"en\"\n}", "missing field `ram_gb` at line 3 column 1"},
        {R"({"ram_gb": 4, "locale": "en", "ram_gb": 4})",
         "duplicate field `ram_gb` at line 1 column 38"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF \n", "EOF while parsing a value at line 2 column 0"},
        {R"({"ram_gb": 4} x)", "trailing characters at line 1 column 15"},
        {R"({"ram_gb": 4.5})",
         "invalid type: floating point `4.5`, expected u32 at line 1 column 14"},
        {R"({"ram_gb": 4, "game_server_port": 70000})",
         "invalid value: integer `70000`, expected u16 at line 1 column 39"},
        {R"({"ram_gb": 4, "quick_join": "yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 33"},
        {R"({"ram_gb": 4, "region": null})",
         "invalid type: null, expected a string at line 1 column 28"},
        {"\"text\"",
         "invalid type: string \"text\", expected struct LauncherConfig at line 1 column 6"},
        {"8", "invalid type: integer `8`, expected struct LauncherConfig at line 1 column 1"},
        {"{\"ram_gb\": 4, \"locale\": \"\xFF\"}", "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        write_file(config_path(), c.content);
        // Taken after write_file, so the number belongs to the file holding this case's content
        // and only load_config can change it.
        auto before = inode(config_path());
        auto loaded = load_config(data_dir);
        ASSERT_FALSE(loaded) << c.content;
        EXPECT_EQ(loaded.error().text(), c.error) << c.content;
        // Both checks are needed: equal bytes show that nothing was lost, and an equal inode shows
        // that the file was not replaced by a copy of itself.
        EXPECT_EQ(read_file(config_path()), c.content);
        EXPECT_EQ(inode(config_path()), before);
    }
}

TEST_F(ConfigFile, OsErrorsCarryTheirNumber) {
    // A directory in place of config.json makes reading fail with something other than "not
    // found". That must be reported as an error and not be taken for a missing file, which would
    // be answered with defaults.
    std::filesystem::create_directories(config_path());
    auto loaded = load_config(data_dir);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(), "Is a directory (os error 21)");

    // The folder itself is absent, so the save has nowhere to put its file and returns the system
    // error.
    auto missing = data_dir / "absent";
    auto saved = save_config(LauncherConfig{}, missing);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "No such file or directory (os error 2)");
    auto defaults = load_config(missing);  // the defaults cannot be written back
    ASSERT_FALSE(defaults);
    EXPECT_EQ(defaults.error().text(), "No such file or directory (os error 2)");
}

// ram_gb is already valid, so the rewrite comes from the mark or the unknown key; the test does
// not separate the two. Since the file is rendered from the struct, a key that the struct does not
// have cannot survive a write.
TEST_F(ConfigFile, ByteOrderMarkIsDroppedAndUnknownKeysVanishOnWrite) {
    write_file(config_path(), "\xEF\xBB\xBF{\"ram_gb\": 2, \"future_key\": {\"a\": [1]}}");
    auto loaded = load_config(data_dir);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->ram_gb, 2u);
    auto text = read_file(config_path());
    EXPECT_EQ(text, render_config(*loaded));
    EXPECT_EQ(text.find("future_key"), std::string::npos);
}

TEST_F(ConfigFile, MemoryIsClampedAndWrittenBack) {
    // load_config clamps to the limits of the machine it runs on, so the expected values are built
    // from the same limits and not from fixed numbers.
    const auto max = memory_limits().max_gb;
    struct Case {
        std::string value;
        std::uint32_t loaded;
    };
    // 64 is expected as the smaller of 64 and this machine's maximum. 4294967295 is the largest
    // value that fits in 32 bits, so it passes parsing and is then clamped; a larger number would
    // not fit the field's type.
    for (const auto& c :
         {Case{"0", 2}, Case{"1", 2}, Case{"64", std::min(64u, max)}, Case{"4294967295", max}}) {
        write_file(config_path(), "{\"ram_gb\": " + c.value + "}");
        auto loaded = load_config(data_dir);
        ASSERT_TRUE(loaded) << loaded.error().text();
        EXPECT_EQ(loaded->ram_gb, c.loaded) << c.value;
        EXPECT_EQ(read_file(config_path()), render_config(*loaded)) << c.value;
    }
}

// A single space counts as blank, so the test is on the trimmed text and not on the length.
TEST_F(ConfigFile, BlankDiscordIdIsReplacedAndWritten) {
    write_file(config_path(), R"({"ram_gb": 2, "discord_client_id": " "})");
    auto loaded = load_config(data_dir);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->discord_client_id, build::discord_app_id);
    EXPECT_EQ(read_file(config_path()), render_config(*loaded));
}

// One stored key, what it loads as, and whether that is a repair that is written back.
struct Repair {
    std::string key;
    std::string stored;  // JSON value
    std::string loaded;  // the key's value after loading, as JSON
    // When false, the file must keep its original bytes even though the loaded struct renders
    // differently.
    bool written;
};

// Adds the table parameter to the ConfigFile fixture, so each row runs as its own test with a
// fresh data directory.
class ConfigRepair : public ConfigFile, public ::testing::WithParamInterface<Repair> {};

TEST_P(ConfigRepair, RepairsOneKey) {
    const auto& c = GetParam();
    // ram_gb is required and 2 needs no clamping, so the key under test is the only possible cause
    // of a rewrite.
    const std::string original = "{\"ram_gb\": 2, \"" + c.key + "\": " + c.stored + "}";
    write_file(config_path(), original);
    auto loaded = load_config(data_dir);
    ASSERT_TRUE(loaded) << loaded.error().text();
    // Turning the struct back into a JSON tree lets one test body compare a string or a list by
    // key name, using the compact text from dump().
    auto tree = json::to_json_value(*loaded);
    EXPECT_EQ(tree[c.key].dump(), c.loaded);
    if (c.written)
        EXPECT_EQ(read_file(config_path()), render_config(*loaded));
    else
        EXPECT_EQ(read_file(config_path()), original);
}

// Adds the quotes of a JSON string but escapes nothing, so it suits only patterns without quotes
// or backslashes.
std::string q(std::string_view pattern) {
    return "\"" + site(pattern) + "\"";
}

// Addresses on the build's own site are forced to the secure scheme and the known path, while
// other hosts keep their scheme and path apart from a trailing slash or /updates, and the
// WebSocket key swaps http for ws and https for wss. For the fallback list, entries that are not
// accepted are dropped, the rest keep their order, and missing defaults are appended: a list with
// only the site origin ends with three entries, and an empty one with two. A list holding both
// defaults in reverse order is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRepair,
    ::testing::Values(
        // LaunchServer web base
        Repair{"gravit_http_url", q("  https://{}/  "), q("https://{}/launchserver"), true},
        Repair{"gravit_http_url", q("http://{}:9274/updates/"), q("https://{}/launchserver"), true},
        Repair{"gravit_http_url", q("http://{}"), q("https://{}/launchserver"), true},
        Repair{"gravit_http_url", "\"https://other.example/launchserver/updates/\"",
               "\"https://other.example/launchserver\"", true},
        Repair{"gravit_http_url", "\"https://other.example/launchserver\"",
               "\"https://other.example/launchserver\"", false},
        Repair{"gravit_http_url", "\"  \"", q("https://{}/launchserver"), true},
        Repair{"gravit_http_url", "\"///\"", q("https://{}/launchserver"), true},
        // "/updates" counts only as a whole path segment, never inside the host name.
        Repair{"gravit_http_url", "\"https://updates.example/ls\"",
               "\"https://updates.example/ls\"", false},
        Repair{"gravit_http_url", "\"https://h.example/updatesx\"",
               "\"https://h.example/updatesx\"", false},
        // Site API base
        Repair{"auth_api_url", q("http://{}/some/path"), q("https://{}"), true},
        Repair{"auth_api_url", "\"http://other.example\"", "\"http://other.example\"", false},
        // WebSocket endpoint
        Repair{"gravit_ws_url", "\"http://other.example/launchserver\"",
               "\"ws://other.example/launchserver/api\"", true},
        Repair{"gravit_ws_url", "\"https://other.example/a/b/\"", "\"wss://other.example/a/b/api\"",
               true},
        Repair{"gravit_ws_url", q("ws://{}/launchserver"), q("wss://{}/launchserver/api"), true},
        Repair{"gravit_ws_url", q("wss://{}/launchserver/api"), q("wss://{}/launchserver/api"),
               false},
        // Trusted fallback list
        Repair{"auth_api_fallback_urls", "[" + q("https://{}/") + "]",
               "[" + q("https://{}") + "," + q("https://api.{}") + ",\"" +
                   std::string(build::fallback_api_origin) + "\"]",
               true},
        Repair{"auth_api_fallback_urls",
               "[" + q("https://{}/api") + "," + q("http://www.{}") + ",\"https://x.example\"]",
               "[" + q("https://api.{}") + ",\"" + std::string(build::fallback_api_origin) + "\"]",
               true},
        Repair{"auth_api_fallback_urls", "[]",
               "[" + q("https://api.{}") + ",\"" + std::string(build::fallback_api_origin) + "\"]",
               true},
        Repair{"auth_api_fallback_urls",
               "[\"" + std::string(build::fallback_api_origin) + "\"," + q("https://api.{}") + "]",
               "[\"" + std::string(build::fallback_api_origin) + "\"," + q("https://api.{}") + "]",
               false}));

}  // namespace
}  // namespace quorvane::config
