// The saved session: reading rules and import on an in-memory store, and real round trips
// through the Secret Service (a private gnome-keyring; see scripts/with-session-services.sh).
#include <gtest/gtest.h>

#include "platform/credential_store.hpp"
#include "session_store/session_store.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::session_store {
namespace {

using platform::MemoryCredentialStore;
using quorvane::OAuthToken;

UserSession full_session() {
    return UserSession{"Steve", "0f1e-ab", "access-1", "std", OAuthToken{"oa", "rt", 3600}};
}

bool same(const UserSession& a, const UserSession& b) {
    return quorvane::write_user_session(a) == quorvane::write_user_session(b);
}

void put(MemoryCredentialStore& store, std::string_view text) {
    ASSERT_TRUE(store.write(session_service, session_account, text));
}

TEST(SessionStore, StoredTextIsCompactJson) {
    MemoryCredentialStore store;
    ASSERT_TRUE(save_session(store, full_session()));
    EXPECT_EQ((*store.read("com.quorvane.launcher", "user_session"))->text,
              R"({"username":"Steve","uuid":"0f1e-ab","accessToken":"access-1","authId":"std",)"
              R"("oauth":{"accessToken":"oa","refreshToken":"rt","expire":3600}})");
    UserSession bare{"A", "b", "c", "d", std::nullopt};
    ASSERT_TRUE(save_session(store, bare));
    EXPECT_EQ((*store.read(session_service, session_account))->text,
              R"({"username":"A","uuid":"b","accessToken":"c","authId":"d","oauth":null})");
}

TEST(SessionStore, ReadingRules) {
    struct Case {
        std::string stored;
        bool loads;
        std::int64_t expire = 0;
    };
    const std::string head = R"("username":"u","uuid":"i","accessToken":"a","authId":"m")";
    const Case cases[] = {
        {"{" + head + R"(,"oauth":{"accessToken":"t"}})", true, 0},
        {"{" + head + R"(,"oauth":{"accessToken":"t","expire":-5,"x":1},"extra":[1]})", true, -5},
        {"{" + head + "}", true},
        {"{" + head + R"(,"oauth":null} )" + "\n", true},
        {"{" + head + R"(,"oauth":{"accessToken":"t","expire":1.5}})", false},
        {"{" + head + R"(,"oauth":{"accessToken":"t","expire":null}})", false},
        {"{" + head + R"(,"oauth":{"refreshToken":"r"}})", false},
        {"{" + head + "} x", false},
        {"{" + head + R"(,"uuid":"again"})", false},
        {R"({"username":"u"})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        MemoryCredentialStore store;
        put(store, c.stored);
        auto loaded = load_session(store);
        ASSERT_TRUE(loaded) << c.stored;
        EXPECT_EQ(loaded->has_value(), c.loads) << c.stored;
        if (c.loads && (*loaded)->oauth) {
            EXPECT_EQ((*loaded)->oauth->expire, c.expire);
        }
        // A damaged entry is left where it is.
        EXPECT_EQ((*store.read(session_service, session_account))->text, c.stored);
    }
}

TEST(SessionStore, TimeLeftCountsFromTheEntrysDate) {
    MemoryCredentialStore store;
    UserSession session = full_session();
    quorvane::start_validity(*session.oauth);
    ASSERT_TRUE(save_session(store, session));
    // Written an hour ago with an hour to go... minus the 1000 s since.
    store.age(session_service, session_account, 1000);
    auto loaded = load_session(store);
    ASSERT_TRUE(loaded && *loaded);
    const auto left = quorvane::remaining_validity(*(*loaded)->oauth);
    EXPECT_LE(left, 2600);
    EXPECT_GE(left, 2595);
    // Saved again, the entry holds the time left now; the stored form is unchanged otherwise.
    ASSERT_TRUE(save_session(store, **loaded));
    const auto text = (*store.read(session_service, session_account))->text;
    auto again = quorvane::parse_user_session(text);
    ASSERT_TRUE(again) << text;
    EXPECT_LE(again->oauth->expire, 2600);
    EXPECT_GE(again->oauth->expire, 2595);
}

// What counts as the same stored session: identity, tokens and the time the pair runs out, to
// the whole second the store itself keeps (a second apart is the same, two are not).
TEST(SessionStore, SameStoredSession) {
    UserSession base = full_session();
    base.oauth->valid_until = 5000;
    const auto with = [&](auto change) {
        UserSession s = base;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        UserSession next;
        bool same;
    };
    const Case cases[] = {
        {"identical", base, true},
        {"a second later", with([](UserSession& s) { s.oauth->valid_until = 5001; }), true},
        {"a second earlier", with([](UserSession& s) { s.oauth->valid_until = 4999; }), true},
        {"two seconds later", with([](UserSession& s) { s.oauth->valid_until = 5002; }), false},
        {"new access token", with([](UserSession& s) { s.accessToken = "access-2"; }), false},
        {"new name", with([](UserSession& s) { s.username = "Alex"; }), false},
        {"new refresh token", with([](UserSession& s) { s.oauth->refreshToken = "rt-2"; }), false},
        {"no refresh token", with([](UserSession& s) { s.oauth->refreshToken.reset(); }), false},
        {"no pair", with([](UserSession& s) { s.oauth.reset(); }), false},
        {"no end time", with([](UserSession& s) { s.oauth->valid_until.reset(); }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_stored_session(base, c.next), c.same) << c.name;
        EXPECT_EQ(same_stored_session(c.next, base), c.same) << c.name;
    }
    UserSession counted = full_session();
    EXPECT_TRUE(same_stored_session(counted, full_session())) << "both without an end time";
    counted.oauth->expire = 60;
    EXPECT_FALSE(same_stored_session(counted, full_session()));
    EXPECT_TRUE(same_stored_session(UserSession{"A", "b", "c", "d", std::nullopt},
                                    UserSession{"A", "b", "c", "d", std::nullopt}));
}

TEST(SessionStore, ImportOfOlderFile) {
    MemoryCredentialStore store;
    test::TempDir dir;
    auto none = import_session_file(store, dir.path());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(*store.read(session_service, session_account));

    test::write_file(dir / "session.json",
                     "{\n  \"username\": \"Steve\", \"uuid\": \"0f1e-ab\",\n"
                     "  \"accessToken\": \"access-1\", \"authId\": \"std\",\n"
                     "  \"oauth\": {\"accessToken\": \"oa\", \"refreshToken\": \"rt\", "
                     "\"expire\": 3600}\n}\n");
    auto imported = import_session_file(store, dir.path());
    ASSERT_TRUE(imported) << imported.error().text();
    ASSERT_TRUE(*imported);
    EXPECT_TRUE(same(**imported, full_session()));
    EXPECT_FALSE(std::filesystem::exists(dir / "session.json"));
    EXPECT_TRUE(same(**load_session(store), full_session()));
    EXPECT_FALSE(*import_session_file(store, dir.path()));

    struct Bad {
        std::string content, text;
    };
    for (const auto& b :
         {Bad{"\xEF\xBB\xBF{}", "JSON: expected value at line 1 column 1"},
          Bad{"{\"username\":\"u\"}", "JSON: missing field `uuid` at line 1 column 16"},
          Bad{"\xFF", "IO: stream did not contain valid UTF-8"}}) {
        test::write_file(dir / "session.json", b.content);
        auto r = import_session_file(store, dir.path());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), b.text);
        EXPECT_TRUE(std::filesystem::exists(dir / "session.json"));
    }
}

// The real Secret Service. Without one reachable this fails: a skipped test would hide a
// launcher that cannot keep anyone signed in. One test only, since parallel tests would race
// on the one shared entry.
TEST(SecretService, RoundTripUpdateDeleteAndImport) {
    const auto system_store = platform::open_system_credential_store();
    auto& store = *system_store;
    ASSERT_TRUE(delete_session(store)) << delete_session(store).error().text();

    auto empty = load_session(store);
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_FALSE(*empty);

    auto saved = save_session(store, full_session());
    ASSERT_TRUE(saved) << saved.error().text();
    auto loaded = load_session(store);
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_TRUE(*loaded);
    EXPECT_TRUE(same(**loaded, full_session()));
    // The item's own date is where the pair's time left counts from.
    const auto modified = (*store.read(session_service, session_account))->modified;
    ASSERT_TRUE(modified);
    EXPECT_NEAR(static_cast<double>(*modified), static_cast<double>(quorvane::unix_now()), 5.0);

    UserSession no_refresh{"Алекс", "i-2", "a\"2", "std", OAuthToken{"oa2", std::nullopt, -1}};
    ASSERT_TRUE(save_session(store, no_refresh));
    EXPECT_TRUE(same(**load_session(store), no_refresh));

    UserSession no_token{"u", "i", "a", "m", std::nullopt};
    ASSERT_TRUE(save_session(store, no_token));
    EXPECT_TRUE(same(**load_session(store), no_token));
    EXPECT_EQ((*store.read(session_service, session_account))->text,
              R"({"username":"u","uuid":"i","accessToken":"a","authId":"m","oauth":null})");

    // A damaged item counts as no session and stays.
    ASSERT_TRUE(store.write(session_service, session_account, "{broken"));
    auto damaged = load_session(store);
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(*damaged);
    EXPECT_EQ((*store.read(session_service, session_account))->text, "{broken");

    ASSERT_TRUE(delete_session(store));
    ASSERT_TRUE(delete_session(store));
    EXPECT_FALSE(*load_session(store));

    // The older file's session lands in the Secret Service.
    test::TempDir dir;
    test::write_file(
        dir / "session.json",
        R"({"username":"Steve","uuid":"0f1e-ab","accessToken":"access-1",)"
        R"("authId":"std","oauth":{"accessToken":"oa","refreshToken":"rt","expire":3600}})");
    auto imported = import_session_file(store, dir.path());
    ASSERT_TRUE(imported) << imported.error().text();
    EXPECT_FALSE(std::filesystem::exists(dir / "session.json"));
    auto after_import = load_session(store);
    ASSERT_TRUE(after_import && *after_import);
    EXPECT_TRUE(same(**after_import, full_session()));
    ASSERT_TRUE(delete_session(store));
}

}  // namespace
}  // namespace quorvane::session_store
