// Signing out, and taking over a session the page kept from an older launcher.
#include "discord/presence.hpp"
#include "gravit/session/restore_at_startup.hpp"
#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

using nlohmann::json;

// A store that refuses to change, or that notes what the stand-in had heard when it was cleared.
class WatchedStore final : public platform::CredentialStore {
public:
    explicit WatchedStore(platform::CredentialStore& inner) : inner_(inner) {}
    Result<std::optional<platform::StoredSecret>, std::string> read(std::string_view s,
                                                                    std::string_view a) override {
        return inner_.read(s, a);
    }
    Result<Ok, std::string> write(std::string_view s, std::string_view a,
                                  std::string_view secret) override {
        if (locked) return fail(std::string("collection is locked"));
        return inner_.write(s, a, secret);
    }
    Result<Ok, std::string> remove(std::string_view s, std::string_view a) override {
        if (locked) return fail(std::string("collection is locked"));
        if (on_remove) on_remove();
        return inner_.remove(s, a);
    }
    bool locked = false;
    std::function<void()> on_remove;

private:
    platform::CredentialStore& inner_;
};

TEST_F(SessionTest, LogoutTellsTheServerThenForgetsEverything) {
    auto lock = make_lock();
    const auto signed_in = sign_in_demo(lock);
    const auto legacy = config::launcher_data_dir() / "session.json";
    write_file(legacy, "{}");
    auto presence = discord::create_discord_presence(std::nullopt);
    discord::set_presence_kind(*presence, discord::PresenceKind::InLauncher, "menu", std::nullopt);

    WatchedStore watched(store);
    bool exit_heard_first = false;
    watched.on_remove = [&] {
        for (;;) {
            auto type = next_type();
            if (type == "exit") {
                exit_heard_first = true;
                return;
            }
        }
    };
    run(rt, [](std::shared_ptr<gravit::GravitLock> l, WatchedStore* s) -> runtime::Task<void> {
        auto client = co_await l->lock();
        client->credentials = s;
    }(lock, &watched));

    auto done = run(rt, gravit::gravit_logout(lock, presence.get()));
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(exit_heard_first);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_FALSE(run(rt, gravit::gravit_get_session(lock)));
    EXPECT_TRUE(peer.any("closed", 2s));
    EXPECT_EQ(presence->snapshot().kind, discord::PresenceKind::Idle);
    EXPECT_EQ(presence->snapshot().details, "");

    // The server has withdrawn the token: a restart restores nobody.
    save(signed_in);
    auto lock2 = make_lock();
    auto again = run(rt, gravit::gravit_restore_session(lock2, store, nullptr));
    EXPECT_FALSE(again);
}

TEST_F(SessionTest, LogoutWhileDisconnectedSendsNothing) {
    auto lock = make_lock();
    ASSERT_TRUE(run(rt, gravit::gravit_import_legacy_session(lock, store, session_with("t", 60))));
    auto done = run(rt, gravit::gravit_logout(lock, nullptr));
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(stored());
    EXPECT_FALSE(peer.any("connection", 100ms));
}

TEST_F(SessionTest, LockedStoreFailsLogoutAndImportWithoutLosingAnything) {
    WatchedStore locked(store);
    auto lock = make_lock();
    const auto signed_in = sign_in_demo(lock);
    const auto legacy = config::launcher_data_dir() / "session.json";
    write_file(legacy, "{}");
    locked.locked = true;

    auto imported =
        run(rt, gravit::gravit_import_legacy_session(lock, locked, session_with("page", 60)));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), "IO: collection is locked");
    EXPECT_EQ(run(rt, gravit::gravit_get_session(lock))->accessToken, signed_in.accessToken);

    run(rt, [](std::shared_ptr<gravit::GravitLock> l, WatchedStore* s) -> runtime::Task<void> {
        auto client = co_await l->lock();
        client->credentials = s;
    }(lock, &locked));
    auto out = run(rt, gravit::gravit_logout(lock, nullptr));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "IO: collection is locked");
    EXPECT_EQ(stored()->accessToken, signed_in.accessToken);
    EXPECT_TRUE(std::filesystem::exists(legacy));
    EXPECT_FALSE(peer.any("closed", 100ms)) << "the connection stays";
}

TEST_F(SessionTest, ImportedSessionIsSavedAndHeld) {
    auto lock = make_lock();
    auto page_record = quorvane::user_session_from_value(
        json::parse(R"({"username":"Old","uuid":"u-9","accessToken":"a-9","authId":"std"})"));
    ASSERT_TRUE(page_record);
    ASSERT_TRUE(run(rt, gravit::gravit_import_legacy_session(lock, store, *page_record)));
    EXPECT_EQ(stored()->username, "Old");
    auto held = run(rt, gravit::gravit_get_session(lock));
    ASSERT_TRUE(held);
    EXPECT_EQ(json_text(*held),
              R"({"username":"Old","uuid":"u-9","accessToken":"a-9","authId":"std","oauth":null})");
    EXPECT_FALSE(peer.any("connection", 100ms));
}

}  // namespace
}  // namespace quorvane::test
