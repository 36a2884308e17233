/*
 * Checks, from tables of inputs and expected strings, how a configured address is cut down to a
 * base and how a file's URL is built on it. update_url applies the same cut before joining, so a
 * base ending in /updates/Client gives /Client/a for the file a.
 */
#include <gtest/gtest.h>

#include "gravit/download/update_url.hpp"

namespace quorvane::gravit {
namespace {

struct BaseCase {
    const char* base;
    const char* expected;
};

// The cut falls at the first whole segment, so /a/updates/b/updates leaves /a, and slashes before
// the cut go too. Blanks are trimmed as well as trailing slashes, and an input of slashes alone
// ends up empty.
TEST(UpdateBaseUrl, TrimsAndCutsAtAWholeUpdatesSegment) {
    const BaseCase cases[] = {
        {"  https://ls.example/launcher///  ", "https://ls.example/launcher"},
        {"https://ls.example/updates/client/", "https://ls.example"},
        {"https://ls.example/a/updates/b/updates", "https://ls.example/a"},
        {"https://ls.example/a//updates", "https://ls.example/a"},
        {"https://ls.example/updates", "https://ls.example"},
        // Not a whole segment, or inside the host name: kept.
        {"https://ls.example/updates2/x", "https://ls.example/updates2/x"},
        {"https://updates.example/files/", "https://updates.example/files"},
        {"https://ls.example:8443/myupdates", "https://ls.example:8443/myupdates"},
        {"https://ls.example/a?next=/updates", "https://ls.example/a?next=/updates"},
        {"ls.example/updates/x", "ls.example"},
        {"", ""},
        {"///", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(update_base_url(c.base), c.expected) << c.base;
}

struct UrlCase {
    const char* base;
    const char* dir;
    const char* path;
    const char* expected;
};

// Directory and path are given unencoded, so a percent sign in a name becomes %25. Encoding works
// on UTF-8 bytes, which turns ü into %C3%BC. Slashes stay separators: leading ones are dropped
// from the path, while doubled and trailing ones are kept. The check for a repeated directory has
// to match the encoded form, as My%20Client in the base stands for "My Client".
TEST(UpdateUrl, JoinsBaseDirectoryAndEncodedPath) {
    const UrlCase cases[] = {
        {"https://h/ls/", "Client", "mods/a.jar", "https://h/ls/Client/mods/a.jar"},
        // The base already names the directory: not repeated.
        {"https://h/ls/Client/", "Client", "mods/a.jar", "https://h/ls/Client/mods/a.jar"},
        {"https://h/ls/My%20Client", "My Client", "a", "https://h/ls/My%20Client/a"},
        {"https://h/updates/Client", "Client", "a", "https://h/Client/a"},
        {"https://h", "Client", "///lead/x", "https://h/Client/lead/x"},
        {"https://h", "C", "a b/ü.txt", "https://h/C/a%20b/%C3%BC.txt"},
        {"https://h", "C", "a//b/", "https://h/C/a//b/"},
        {"https://h", "C", "q?x#y%", "https://h/C/q%3Fx%23y%25"},
        {"https://h", "C", "~-._", "https://h/C/~-._"},
        // Names never change what the address means.
        {"https://h", "My Client", "x", "https://h/My%20Client/x"},
        {"https://h", "a?b", "x", "https://h/a%3Fb/x"},
        {"https://h", "assets/1.20", "x", "https://h/assets/1.20/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(update_url(c.base, c.dir, c.path), c.expected) << c.base << " " << c.path;
    }
}

}  // namespace
}  // namespace quorvane::gravit
