// The start-up restore of the saved session.
#include <atomic>
#include <mutex>

#include "gravit/session/restore_at_startup.hpp"
#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

using gravit::gravit_restore_session;
using nlohmann::json;
using quorvane::LaunchServerError;

class Restore : public SessionTest {
protected:
    std::optional<quorvane::UserSession> restore(std::shared_ptr<gravit::GravitLock> lock) {
        return run(rt, gravit_restore_session(lock, store, [this](const quorvane::UserSession& s) {
                       std::lock_guard guard(mutex);
                       events.push_back(s);
                   }));
    }
    std::optional<quorvane::UserSession> held(std::shared_ptr<gravit::GravitLock> lock) {
        return run(rt, gravit::gravit_get_session(lock));
    }

    std::mutex mutex;
    std::vector<quorvane::UserSession> events;
};

TEST_F(Restore, NothingSavedOpensNoConnection) {
    EXPECT_FALSE(restore(make_lock()));
    EXPECT_FALSE(peer.any("connection", 100ms));
}

TEST_F(Restore, SignedInAgainAfterARestart) {
    const auto signed_in = sign_in_demo(make_lock());
    peer.next("connection");
    auto after_restart = make_lock();
    auto session = restore(after_restart);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->username, "demo");
    EXPECT_EQ(session->accessToken, signed_in.accessToken);
    EXPECT_FALSE(session->oauth->refreshToken);
    EXPECT_EQ(held(after_restart)->accessToken, signed_in.accessToken);
    EXPECT_TRUE(events.empty()) << "a fresh pair needs no renewal";
    auto frame = next_frame("restore");
    EXPECT_EQ(frame.at("auth_id"), "std");
    EXPECT_EQ(frame.at("authId"), "std");
}

TEST_F(Restore, SessionsTheServerRefusesForGoodAreDropped) {
    struct Case {
        const char* name;
        json rule;  // empty: the stand-in withdrew every token
    };
    const Case cases[] = {
        {"wrong password", {{"error", "auth.wrongpassword"}}},
        {"capitals", {{"error", "TOKEN EXPIRED"}}},
        {"banned in a transport text", {{"error", "connection banned"}}},
        {"revoked by the server", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lock = make_lock();
        // A different session in memory is replaced by the outcome of the saved one.
        ASSERT_TRUE(run(
            rt, gravit::gravit_import_legacy_session(lock, store, session_with("other", 3600))));
        ASSERT_TRUE(run(rt, gravit::gravit_login(lock, "demo", "demo", "std")));
        if (c.rule.empty()) {
            peer.control({{"revoke", "all"}});
        } else {
            json rule = c.rule;
            rule["on"] = "restore";
            rule["times"] = 1;
            peer.control(rule);
        }
        EXPECT_FALSE(restore(lock));
        EXPECT_FALSE(stored());
        EXPECT_FALSE(held(lock));
    }
}

TEST_F(Restore, PassingFaultsKeepTheSavedSession) {
    const auto signed_in = sign_in_demo(make_lock());
    peer.control({{"on", "restore"}, {"times", 1}, {"error", "Internal server error"}});
    auto lock = make_lock();
    auto kept = restore(lock);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->accessToken, signed_in.accessToken);
    EXPECT_EQ(held(lock)->accessToken, signed_in.accessToken);
    EXPECT_TRUE(stored());

    auto offline = make_lock({refused_url()});
    auto unreachable = restore(offline);
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->accessToken, signed_in.accessToken);
    EXPECT_EQ(held(offline)->accessToken, signed_in.accessToken);
}

TEST_F(Restore, TheDemoServerKeepsItsSessionsAcrossItsOwnRestart) {
    TempDir dir;
    const std::string state = "--state=" + (dir.path() / "sessions.json").string();
    std::string token;
    {
        LaunchServerPeer first({state});
        token = sign_in_demo(make_lock({first.url()})).accessToken;
    }
    LaunchServerPeer second({state});
    auto session = restore(make_lock({second.url()}));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->accessToken, token);
    // Without the file a restarted stand-in no longer knows the token, and the session goes.
    LaunchServerPeer forgetful;
    EXPECT_FALSE(restore(make_lock({forgetful.url()})));
}

TEST_F(Restore, OlderSessionFileIsTakenOver) {
    const auto signed_in = sign_in_demo(make_lock());
    ASSERT_TRUE(session_store::delete_session(store));
    const auto file = config::launcher_data_dir() / "session.json";
    write_file(file, quorvane::write_user_session(signed_in));
    auto session = restore(make_lock());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->accessToken, signed_in.accessToken);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(stored()->accessToken, signed_in.accessToken);
}

TEST_F(Restore, ADueRenewalIsAnnounced) {
    auto signed_in = sign_in_demo(make_lock());
    signed_in.oauth->expire = 100;
    quorvane::start_validity(*signed_in.oauth);
    save(signed_in);
    auto session = restore(make_lock());
    ASSERT_TRUE(session);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accessToken, session->accessToken);
    EXPECT_EQ(events[0].oauth->expire, 3600);
    EXPECT_FALSE(events[0].oauth->refreshToken);
    EXPECT_EQ(stored()->oauth->expire, 3600);
}

TEST_F(Restore, ThePairKeepsCountingDownAcrossARestart) {
    sign_in_demo(make_lock());
    // The launcher was closed for 50 minutes: the hour-long pair has 10 minutes left, so the
    // restore renews it.
    store.age(session_store::session_service, session_store::session_account, 3000);
    auto session = restore(make_lock());
    ASSERT_TRUE(session);
    EXPECT_EQ(events.size(), 1u);
}

runtime::Task<std::optional<quorvane::OAuthToken>> held_pair(
    std::shared_ptr<gravit::GravitLock> lock) {
    auto client = co_await lock->lock();
    if (!client->session) co_return std::nullopt;
    co_return client->session->oauth;
}

TEST_F(Restore, AnImportedPairCountsDownFromTheImport) {
    auto lock = make_lock();
    quorvane::UserSession page_record = session_with("page", 3600);
    page_record.oauth->valid_until.reset();  // as the page hands it over: JSON only
    ASSERT_TRUE(run(rt, gravit::gravit_import_legacy_session(lock, store, page_record)));
    const auto pair = run(rt, held_pair(lock));
    ASSERT_TRUE(pair);
    const auto now = quorvane::unix_now();
    EXPECT_GE(quorvane::remaining_validity(*pair, now), 3590);
    // Counted from the import, not frozen at 3600: an hour on it has run out.
    EXPECT_LE(quorvane::remaining_validity(*pair, now + 3600), 0);
}

TEST(AuthRejection, Phrases) {
    const std::pair<LaunchServerError, bool> cases[] = {
        {LaunchServerError::auth("auth.wrongpassword"), true},
        {LaunchServerError::websocket("Wrong Password given"), true},
        {LaunchServerError::websocket("ACCESS TOKEN EXPIRED"), true},
        {LaunchServerError::websocket("user not found"), true},
        {LaunchServerError::auth("AuthReject"), true},
        {LaunchServerError::websocket("Permission Denied"), true},
        {LaunchServerError::websocket("ПОЛЬЗОВАТЕЛЬ banned"), true},
        {LaunchServerError::timeout(), false},
        {LaunchServerError::not_connected(), false},
        {LaunchServerError::websocket("busy"), false},
    };
    for (const auto& [error, rejected] : cases) {
        EXPECT_EQ(gravit::is_auth_rejection(error), rejected) << error.text();
    }
}

}  // namespace
}  // namespace quorvane::test
