// Key-binding files in a temporary data directory reached through LOCALAPPDATA.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "config/data_dir.hpp"
#include "keybinds/keybinds.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::keybinds {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class Keybinds : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", base.path().c_str(), 1);
        data_dir = config::launcher_data_dir();
    }
    void TearDown() override { ::unsetenv("LOCALAPPDATA"); }
    fs::path client(const std::string& name) const { return data_dir / "clients" / name; }

    test::TempDir base;
    fs::path data_dir;
};

TEST_F(Keybinds, SavedCopyWinsOverOptions) {
    write_file(client("ProjectQuorvane") / "options.txt",
               "key_key.jump:key.keyboard.j\nkey_key.use:key.mouse.right\n");
    write_file(data_dir / "keybinds.json", R"({"key_key.jump": "key.keyboard.space"})");
    EXPECT_EQ(keybinds_get(), (BindingMap{{"key_key.jump", "key.keyboard.space"},
                                          {"key_key.use", "key.mouse.right"}}));
}

TEST_F(Keybinds, SavedFileKeepsOnlyTextKeyMembers) {
    struct Case {
        std::string content;
        BindingMap expected;
    };
    const Case cases[] = {
        {R"({"key_a": 5, "other": "x", "key_b": "y"})", {{"key_b", "y"}}},
        {"[1]", {}},
        {"not json", {}},
        {R"({"key_a": "1", "key_a": "2"})", {{"key_a", "2"}}},  // the last one counts
        {"{\"key_a\": \"\xFF\"}", {}},
    };
    for (const auto& c : cases) {
        write_file(data_dir / "keybinds.json", c.content);
        EXPECT_EQ(load_saved_keybinds(data_dir), c.expected) << c.content;
    }
    fs::remove(data_dir / "keybinds.json");
    EXPECT_TRUE(load_saved_keybinds(data_dir).empty());
}

TEST_F(Keybinds, SetWritesAllThreeFiles) {
    write_file(client("Alpha") / "options.txt", "lang:ru_ru\r\nkey_a:0\r\n");
    ASSERT_TRUE(keybinds_set({{"key_a", "1"}, {"b", "2"}, {"key_\u00e9", "\u00e9"}}));
    const std::string expected_json =
        "{\n  \"b\": \"2\",\n  \"key_a\": \"1\",\n  \"key_\xC3\xA9\": \"\xC3\xA9\"\n}";
    EXPECT_EQ(read_file(data_dir / "keybinds.json"), expected_json);
    EXPECT_EQ(read_file(client("Alpha") / "quorvane_keybinds.json"), expected_json);
    EXPECT_EQ(read_file(client("Alpha") / "options.txt"),
              "lang:ru_ru\nkey_a:1\nkey_\xC3\xA9:\xC3\xA9\n");
}

TEST_F(Keybinds, EmptyMapTouchesNoClient) {
    fs::create_directories(client("Alpha"));
    ASSERT_TRUE(keybinds_set({}));
    EXPECT_EQ(read_file(data_dir / "keybinds.json"), "{}");
    EXPECT_TRUE(fs::is_empty(client("Alpha")));
}

TEST_F(Keybinds, WithoutClientOnlyTheSavedCopyIsWritten) {
    ASSERT_TRUE(keybinds_set({{"key_a", "1"}}));
    EXPECT_EQ(read_file(data_dir / "keybinds.json"), "{\n  \"key_a\": \"1\"\n}");
    EXPECT_FALSE(fs::exists(data_dir / "clients"));
}

TEST_F(Keybinds, LineBreaksAreRefusedAndNothingChanges) {
    write_file(client("Alpha") / "options.txt", "key_a:0\n");
    ASSERT_TRUE(keybinds_set({{"key_a", "1"}}));
    const auto saved = read_file(data_dir / "keybinds.json");
    for (const BindingMap& bad : {BindingMap{{"key_a", "x\nlang:en_us"}},
                                  BindingMap{{"key_a", "x\r"}}, BindingMap{{"key_a\nb", "1"}}}) {
        auto r = keybinds_set(bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Launch: options.txt values must not contain line breaks");
        EXPECT_EQ(read_file(data_dir / "keybinds.json"), saved);
        EXPECT_EQ(read_file(client("Alpha") / "options.txt"), "key_a:1\n");
        EXPECT_FALSE(apply_keybinds_to_client(client("Alpha"), bad));
    }
    // Names outside options.txt only go to the JSON copies, where escaping keeps them whole.
    EXPECT_TRUE(keybinds_set({{"note", "two\nlines"}}));
}

TEST_F(Keybinds, ClientFolderChoice) {
    EXPECT_FALSE(find_client_dir(data_dir));
    write_file(data_dir / "clients" / "ProjectQuorvane", "a plain file is not taken");
    EXPECT_FALSE(find_client_dir(data_dir));
    fs::create_directories(client("zeta"));
    fs::create_directories(client("Alpha"));
    fs::create_directories(client("beta"));
    EXPECT_EQ(find_client_dir(data_dir), client("Alpha"));
    fs::remove(client("ProjectQuorvane"));
    fs::create_directories(client("ProjectQuorvane"));
    EXPECT_EQ(find_client_dir(data_dir), client("ProjectQuorvane"));
}

TEST_F(Keybinds, GameLanguage) {
    struct Case {
        std::string code, line;
    };
    for (const auto& c :
         {Case{" EN ", "lang:en_us"}, Case{"uk", "lang:uk_ua"}, Case{"ru", "lang:ru_ru"},
          Case{"de", "lang:ru_ru"}, Case{"", "lang:ru_ru"}}) {
        write_file(client("A") / "options.txt", "lang:xx\nlanguage:keep\n");
        ASSERT_TRUE(apply_game_language(client("A"), c.code));
        EXPECT_EQ(read_file(client("A") / "options.txt"), c.line + "\nlanguage:keep\n") << c.code;
    }
    ASSERT_TRUE(apply_game_language(client("New"), "en"));
    EXPECT_EQ(read_file(client("New") / "options.txt"), "lang:en_us\n");
}

// Every launch applies the language and the bindings; files that already say so stay the same
// files, while a change is still written.
TEST_F(Keybinds, UnchangedFilesAreNotWrittenAgain) {
    const auto inode = [](const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return st.st_ino;
    };
    const BindingMap binds = {{"key_key.jump", "key.keyboard.space"}};
    ASSERT_TRUE(apply_game_language(client("A"), "en"));
    ASSERT_TRUE(apply_keybinds_to_client(client("A"), binds));
    const auto options = inode(client("A") / "options.txt");
    const auto copy = inode(client("A") / "quorvane_keybinds.json");
    ASSERT_TRUE(apply_game_language(client("A"), "en"));
    ASSERT_TRUE(apply_keybinds_to_client(client("A"), binds));
    EXPECT_EQ(inode(client("A") / "options.txt"), options);
    EXPECT_EQ(inode(client("A") / "quorvane_keybinds.json"), copy);

    ASSERT_TRUE(apply_game_language(client("A"), "uk"));
    EXPECT_EQ(read_file(client("A") / "options.txt"),
              "lang:uk_ua\nkey_key.jump:key.keyboard.space\n");
}

TEST_F(Keybinds, UnreadableOptionsFails) {
    write_file(client("A") / "options.txt", "key_a:\xFF\n");
    auto r = apply_keybinds_to_client(client("A"), {{"key_a", "1"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Launch: stream did not contain valid UTF-8");
    EXPECT_EQ(read_file(client("A") / "options.txt"), "key_a:\xFF\n");

    // A data directory that cannot be created.
    write_file(base / "blocker", "x");
    ::setenv("LOCALAPPDATA", (base / "blocker").c_str(), 1);
    auto s = keybinds_set({{"key_a", "1"}});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Launch: Not a directory (os error 20)");
}

}  // namespace
}  // namespace quorvane::keybinds
