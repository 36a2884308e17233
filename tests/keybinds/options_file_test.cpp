/*
 * Exercises the editing and reading of options.txt text. One test passes strings to the function
 * that replaces or appends a name:value line; the other reads the key_ lines of a folder's file
 * into a map. The second test rewrites the same temporary file between reads, so each expectation
 * belongs to the write before it.
 */
#include <gtest/gtest.h>

#include "keybinds/options_file.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::keybinds {
namespace {

TEST(OptionsFile, SetValueTable) {
    struct Case {
        std::string text, name, value, out;
    };
    // A final line end appears only when a line is appended: "a:1" becomes "a:2" when a is set,
    // but "a:1\nb:2\n" when b is.
    const Case cases[] = {
        {"a:1\r\nb:2\r\n", "a", "9", "a:9\nb:2\n"},
        {"a:1", "a", "2", "a:2"},
        {"a:1", "b", "2", "a:1\nb:2\n"},
        {"", "lang", "en_us", "lang:en_us\n"},
        {"lang:ru_ru\nlang:uk_ua\n", "lang", "en_us", "lang:en_us\nlang:en_us\n"},
        {"language:x\n", "lang", "en_us", "language:x\nlang:en_us\n"},
        {"a:1\r", "b", "2", "a:1\r\nb:2\n"},  // a final "\r" without "\n" stays in the line
        {"\n\nx:1\n", "x", "2", "\n\nx:2\n"},
        {"key_key.jump:key.keyboard.j\n", "key_key.jump", "key.keyboard.space:CONTROL",
         "key_key.jump:key.keyboard.space:CONTROL\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set_options_value(c.text, c.name, c.value), c.out) << c.text << " / " << c.name;
    }
}

TEST(OptionsFile, ReadsKeyLines) {
    test::TempDir dir;
    // The later of two lines for one key wins, and the last line counts without a line end.
    test::write_file(dir / "options.txt",
                     "key_key.jump:key.keyboard.space:CONTROL\r\n"
                     "key_:v\n"
                     "keyx:skip\n"
                     "key_no_colon\n"
                     "lang:en_us\n"
                     "key_key.jump:key.keyboard.j\n"
                     "key_key.use:key.mouse.right");
    EXPECT_EQ(read_options_keybinds(dir.path()), (BindingMap{{"key_", "v"},
                                                             {"key_key.jump", "key.keyboard.j"},
                                                             {"key_key.use", "key.mouse.right"}}));
    // The byte 0xFF is not valid UTF-8; it gives an empty map, as an absent folder does.
    test::write_file(dir / "options.txt", "key_a:\xFF\n");
    EXPECT_TRUE(read_options_keybinds(dir.path()).empty());
    EXPECT_TRUE(read_options_keybinds(dir / "absent").empty());
}

}  // namespace
}  // namespace quorvane::keybinds
