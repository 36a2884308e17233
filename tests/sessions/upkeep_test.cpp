// Presenting, renewing and refreshing the session against the stand-in LaunchServer and site API.
#include "gravit/session/session_upkeep.hpp"
#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

using gravit::ensure_authenticated;
using gravit::refresh_session;
using gravit::restore_session;
using nlohmann::json;

class Upkeep : public SessionTest {
protected:
    // The stand-in site API trading refresh tokens for "launcher-token".
    void start_site() {
        site = std::make_unique<PeerProcess>("site-api/server.mjs");
        site->send({{"bearer", "launcher-token"}});
        ASSERT_EQ(site->next_line().value("ok", false), true);
        configure_site(site->port(), "launcher-token");
    }
    std::unique_ptr<PeerProcess> site;
};

TEST_F(Upkeep, ConnectionIsCheckedBeforeTheSession) {
    auto offline = make_client({refused_url()});
    auto unreachable = run(rt, ensure_authenticated(offline));
    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(unreachable.error().text().starts_with("WebSocket: Launcher handshake failed"));

    auto online = make_client();
    auto anonymous = run(rt, ensure_authenticated(online));
    ASSERT_FALSE(anonymous);
    EXPECT_EQ(anonymous.error().text(), "Auth: Не авторизован");
}

TEST_F(Upkeep, RefusedRestoreWithoutAPairNamesTheRefusal) {
    auto client = make_client();
    client.session = quorvane::UserSession{"Steve", "u", "revoked", "std", std::nullopt};
    auto done = run(rt, ensure_authenticated(client));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text(),
              "Auth: Сессия на LaunchServer не восстановлена: Auth: auth.expiredtoken: Token "
              "expired. Выйдите и войдите снова.");
    // The method id goes under both spellings.
    auto frame = next_frame("restore");
    EXPECT_EQ(frame.at("auth_id"), "std");
    EXPECT_EQ(frame.at("authId"), "std");
    EXPECT_EQ(frame.at("accessToken"), "revoked");
    EXPECT_EQ(frame.at("needUserInfo"), true);
    EXPECT_FALSE(stored());
}

TEST_F(Upkeep, RenewalAfterARefusedRestore) {
    start_site();
    auto client = make_client();
    client.session = session_with("old", 3600);

    // Refused, renewed over the site API, then accepted.
    peer.control({{"on", "restore"}, {"times", 1}, {"error", "auth.expiredtoken: Token expired"}});
    peer.control({{"on", "restore"}, {"times", 1}, {"reply", {{"userInfo", json::object()}}}});
    auto done = run(rt, ensure_authenticated(client));
    ASSERT_TRUE(done) << done.error().text();
    const std::string renewed = client.session->accessToken;
    EXPECT_NE(renewed, "old");
    EXPECT_EQ(client.session->oauth->accessToken, renewed);
    EXPECT_EQ(stored()->accessToken, renewed);
    EXPECT_EQ(next_frame("restore").at("accessToken"), "old");
    EXPECT_EQ(next_frame("restore").at("accessToken"), renewed);

    // Refused again after the renewal: the message names the second refusal, the renewed pair
    // is kept.
    peer.control({{"on", "restore"}, {"times", 1}, {"error", "auth.expiredtoken: first"}});
    peer.control({{"on", "restore"}, {"times", 1}, {"error", "auth.expiredtoken: second"}});
    auto refused = run(rt, ensure_authenticated(client));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("second"), std::string::npos);
    EXPECT_NE(client.session->accessToken, renewed);
    EXPECT_EQ(stored()->accessToken, client.session->accessToken);
}

TEST_F(Upkeep, RefreshIsDueBelowFifteenMinutesLeft) {
    struct Case {
        const char* name;
        std::int64_t expire;
        std::int64_t left;  // seconds left now, counted down since receipt
        bool attempted;
    };
    const Case cases[] = {
        {"899 left", 899, 899, true},
        {"900 left", 900, 900, false},
        {"run out", -5, -5, true},
        {"counted down", 3600, 800, true},
        {"fresh hour", 3600, 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = make_client();
        client.session = session_with("unknown", c.expire);
        client.session->oauth->valid_until = quorvane::unix_now() + c.left;
        auto refreshed = run(rt, refresh_session(client, ""));
        ASSERT_TRUE(refreshed) << refreshed.error().text();
        EXPECT_FALSE(*refreshed);  // the stand-in refuses the unknown token: nothing replaced
        if (c.attempted) {
            EXPECT_EQ(next_frame("restore").at("accessToken"), "unknown");
            peer.next("connection");
            run(rt, gravit::ws_close(*client.ws));
        } else {
            EXPECT_FALSE(peer.any("connection", 100ms));
        }
    }
}

TEST_F(Upkeep, RefreshOverTheSiteApiSavesTheNewPair) {
    start_site();
    auto client = make_client();
    client.session = session_with("old", 100);
    auto refreshed = run(rt, refresh_session(client, "launcher-token"));
    ASSERT_TRUE(refreshed) << refreshed.error().text();
    EXPECT_TRUE(*refreshed);
    EXPECT_NE(client.session->accessToken, "old");
    EXPECT_EQ(client.session->oauth->expire, 3600);
    EXPECT_EQ(stored()->accessToken, client.session->accessToken);
    EXPECT_FALSE(peer.any("connection", 100ms)) << "no LaunchServer traffic";
}

TEST_F(Upkeep, RefreshByRestoreKeepsTheNameRestoreTakesIt) {
    auto lock = make_lock();
    auto signed_in = sign_in_demo(lock);
    auto client = make_client();
    client.session = signed_in;
    client.session->username = "Renamed";
    client.session->oauth->valid_until = quorvane::unix_now() + 100;

    auto refreshed = run(rt, refresh_session(client, ""));
    ASSERT_TRUE(refreshed) << refreshed.error().text();
    EXPECT_TRUE(*refreshed);
    EXPECT_EQ(client.session->username, "Renamed");
    EXPECT_GE(quorvane::remaining_validity(*client.session->oauth), 3590);

    auto restored = run(rt, restore_session(client, *client.session));
    ASSERT_TRUE(restored) << restored.error().text();
    EXPECT_EQ(client.session->username, "demo");
    EXPECT_EQ(stored()->username, "demo");
}

TEST_F(Upkeep, RestoreReplyMembersThatDoNotReadAreLeftAlone) {
    auto client = make_client();
    client.session = session_with("t", 3600);
    ASSERT_TRUE(run(rt, gravit::ensure_connected(client)));
    peer.control({{"on", "restore"}, {"times", 1}, {"reply", json::object()}});
    ASSERT_TRUE(run(rt, restore_session(client, *client.session)));
    EXPECT_FALSE(stored()) << "no userInfo: nothing saved";

    peer.control({{"on", "restore"},
                  {"times", 1},
                  {"reply",
                   {{"userInfo",
                     {{"accessToken", ""},
                      {"playerProfile", {{"username", 7}, {"uuid", "u-2"}}},
                      {"oauth", {{"accessToken", "x"}, {"expire", 1.5}}}}}}}});
    ASSERT_TRUE(run(rt, restore_session(client, *client.session)));
    EXPECT_EQ(client.session->accessToken, "");
    EXPECT_EQ(client.session->username, "Steve");
    EXPECT_EQ(client.session->uuid, "u-2");
    EXPECT_EQ(client.session->oauth->accessToken, "t");
    EXPECT_EQ(stored()->uuid, "u-2");
}

// Counts the writes that reach a store.
class CountingStore final : public platform::CredentialStore {
public:
    explicit CountingStore(platform::CredentialStore& inner) : inner_(inner) {}
    Result<std::optional<platform::StoredSecret>, std::string> read(std::string_view s,
                                                                    std::string_view a) override {
        return inner_.read(s, a);
    }
    Result<Ok, std::string> write(std::string_view s, std::string_view a,
                                  std::string_view secret) override {
        ++writes;
        return inner_.write(s, a, secret);
    }
    Result<Ok, std::string> remove(std::string_view s, std::string_view a) override {
        return inner_.remove(s, a);
    }
    int writes = 0;

private:
    platform::CredentialStore& inner_;
};

// Every request presents the session again; a restore that hands back what the store already
// holds writes nothing, one that changes the session writes it once.
TEST_F(Upkeep, ARestoreThatChangesNothingWritesNothing) {
    CountingStore counting(store);
    auto config = config::default_config();
    config.gravit_ws_url = peer.url();
    auto client = gravit::build_gravit_client(config, rt.executor(), counting, fast);
    client.ws_urls = {peer.url()};
    client.session = session_with("kept", 3600);

    const json unchanged = {{"userInfo",
                             {{"accessToken", "kept"},
                              {"playerProfile", {{"username", "Steve"}, {"uuid", "uuid-1"}}}}}};
    peer.control({{"on", "restore"}, {"times", 3}, {"reply", unchanged}});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(rt, ensure_authenticated(client)));
    EXPECT_EQ(counting.writes, 1) << "written once, then known to be in the store";
    EXPECT_EQ(stored()->accessToken, "kept");

    const json new_pair = {
        {"userInfo",
         {{"accessToken", "kept"},
          {"oauth", {{"accessToken", "kept"}, {"refreshToken", "refresh-2"}, {"expire", 7200}}}}}};
    peer.control({{"on", "restore"}, {"times", 1}, {"reply", new_pair}});
    ASSERT_TRUE(run(rt, ensure_authenticated(client)));
    EXPECT_EQ(counting.writes, 2);
    EXPECT_EQ(stored()->oauth->refreshToken, "refresh-2");
}

}  // namespace
}  // namespace quorvane::test
