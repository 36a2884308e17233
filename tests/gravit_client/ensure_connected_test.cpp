// Connecting and the launcher handshake against the stand-in LaunchServer over real TLS.
#include <gtest/gtest.h>

#include <regex>

#include "config/launcher_config.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/client/handshake.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"
#include "support/launchserver_peer.hpp"

namespace quorvane::gravit {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::LaunchServerPeer;
using test::run;

// Short pauses and limits (yet roomy for a loaded machine); the production values are asserted
// separately.
constexpr LinkTimings fast{3s, {0ms, 20ms, 40ms}, 1s};
// The secret that client and peer share by default; tests pass another one to make the two sides
// disagree.
constexpr std::string_view token = "test-secure-token";

// The link resolves to the running test binary. The peer is given this path so that it expects the
// hash of the same file the client reports on.
std::string own_executable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Members are destroyed in reverse order, so the peer and the store go first and the runtime last.
// Clients made inside a test are gone before any of them.
class EnsureConnectedTest : public ::testing::Test {
protected:
    // The list must not be empty, because its first address goes into the configuration. The full
    // list then replaces what the builder derived from that one address, which lets a test set
    // several endpoints and their order.
    GravitClient client_for(std::vector<std::string> urls,
                            std::string secure_token = std::string(token)) {
        auto config = config::default_config();
        config.gravit_ws_url = urls.front();
        config.gravit_secure_token = secure_token;
        auto client = build_gravit_client(config, rt.executor(), store, fast);
        client.ws_urls = std::move(urls);
        return client;
    }
    // Tells the peer which token and which executable to check the launcher's proof against, and
    // which address to name when it asks for an update. The token must equal the client's for the
    // proof to pass.
    void check_proof(std::string secure_token = std::string(token)) {
        peer.control({{"handshake",
                       {{"token", secure_token},
                        {"exe", own_executable()},
                        {"update_url", "https://quorvane.localhost/update"}}}});
    }

    runtime::Runtime rt{2};
    platform::MemoryCredentialStore store;
    LaunchServerPeer peer;
};

TEST_F(EnsureConnectedTest, HandshakeProofIsAcceptedByThePeer) {
    // An empty token is a valid setting too: the proof must still be made and must match a peer
    // that also has an empty one.
    for (std::string secure_token : {std::string(token), std::string()}) {
        check_proof(secure_token);
        auto client = client_for({peer.url()}, secure_token);
        auto done = run(rt, ensure_connected(client));
        ASSERT_TRUE(done) << done.error().text();

        auto request = peer.next("request");
        EXPECT_EQ(request.at("type"), "launcher");
        EXPECT_EQ(request.at("proof"), json({{"hash", true}, {"secure", true}}));
        // The raw text is checked, not only the parsed values, so key order and spacing count. The
        // pattern wants sorted keys and no blanks. The 86 characters plus "==" encode 64 bytes,
        // the 43 plus "=" encode 32, and the salt must look like a version 4 UUID.
        std::string raw = request.at("raw");
        EXPECT_TRUE(std::regex_match(
            raw, std::regex(R"re(\{"hash":"[A-Za-z0-9+/]{86}==","requestUUID":"[0-9a-f-]{36}",)re"
                            R"re("secureHash":"[A-Za-z0-9+/]{43}=",)re"
                            R"re("secureSalt":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f-]{21}",)re"
                            R"re("type":"launcher","variant":"LINUX_(X86_64|ARM64)"\})re")))
            << raw;
        // Ties the hash that was sent to the one the client code computes, not just to its shape.
        EXPECT_EQ(json::parse(raw).at("hash"), launcher_hash());
        EXPECT_TRUE(run(rt, ws_is_connected(*client.ws)));
        EXPECT_EQ(client.ws->url(), peer.url());
        run(rt, ws_close(*client.ws));
    }
}

TEST_F(EnsureConnectedTest, SaltIsDrawnAnewForEveryHandshake) {
    check_proof();
    auto client = client_for({peer.url()});
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    auto first = json::parse(std::string(peer.next("request").at("raw")));
    // Without this close the second call would find a live connection, probe it and send no new
    // handshake to compare.
    run(rt, ws_close(*client.ws));
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    auto second = json::parse(std::string(peer.next("request").at("raw")));
    EXPECT_NE(first.at("secureSalt"), second.at("secureSalt"));
    // The token is the same both times, so the changed salt must show in the secure hash, while
    // the plain hash of the executable stays equal.
    EXPECT_NE(first.at("secureHash"), second.at("secureHash"));
    EXPECT_EQ(first.at("hash"), second.at("hash"));
}

TEST_F(EnsureConnectedTest, LiveConnectionAnsweringTheProbeIsKept) {
    auto client = client_for({peer.url()});
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    EXPECT_EQ(peer.next("request").at("type"), "launcher");
    // The connection is still open, so this call sends a probe, and the next request the peer sees
    // is that probe and not a second handshake.
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    EXPECT_EQ(peer.next("request").at("type"), "getAvailabilityAuth");
    // One connection only: the probe's answer skipped the reconnect and the handshake.
    EXPECT_EQ(peer.next("connection").at("conn"), 1);
    // Waits 100 ms, so that a second connection arriving a little late would still be noticed.
    EXPECT_FALSE(peer.any("connection", 100ms));
}

TEST_F(EnsureConnectedTest, FailingProbeReconnectsWithAHandshake) {
    auto client = client_for({peer.url()});
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    // Set after the first connect and valid for one request, so only the probe gets the error.
    peer.control({{"on", "getAvailabilityAuth"}, {"times", 1}, {"error", "busy"}});
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    // Records are fetched by kind, each kind in its own order. That is why the closing of
    // connection 1 can be read before its opening.
    EXPECT_EQ(peer.next("closed").at("conn"), 1);
    EXPECT_EQ(peer.next("connection").at("conn"), 1);
    EXPECT_EQ(peer.next("connection").at("conn"), 2);
    // The order shows the path taken: first handshake, failed probe, then a new handshake on the
    // second connection.
    std::vector<std::string> types;
    for (int i = 0; i < 3; ++i) types.push_back(peer.next("request").at("type"));
    EXPECT_EQ(types, (std::vector<std::string>{"launcher", "getAvailabilityAuth", "launcher"}));
}

TEST_F(EnsureConnectedTest, RejectedHandshakesAreRetriedThreeTimesThenReported) {
    const std::string url = peer.url();
    // Builds the whole expected message from the text of one failure. Each attempt fails alike, so
    // the entry appears three times as "attempt 1: handshake rejected: ...", with " | " between
    // the attempts.
    auto three = [](const std::string& entry) {
        std::string text = "WebSocket: Launcher handshake failed after 3 attempts: ";
        for (int k = 1; k <= 3; ++k) {
            if (k > 1) text += " | ";
            text += "attempt " + std::to_string(k) + ": handshake rejected: " + entry;
        }
        return text;
    };
    struct Case {
        json rule;
        std::string entry;
    };
    // The first two rows differ only in the address, which reads "?" when the reply has none. The
    // last two show that the error's own text decides its label: "auth.launcher.denied" comes out
    // under Auth, "Invalid secureHash" under WebSocket.
    const Case cases[] = {
        {{{"reply", {{"needUpdate", true}, {"url", "https://quorvane.localhost/get"}}}},
         "WebSocket: Launcher update required (hash mismatch?). Server URL: "
         "https://quorvane.localhost/get"},
        {{{"reply", {{"needUpdate", true}}}},
         "WebSocket: Launcher update required (hash mismatch?). Server URL: ?"},
        {{{"error", "auth.launcher.denied"}}, "Auth: auth.launcher.denied"},
        {{{"error", "Invalid secureHash"}}, "WebSocket: Invalid secureHash"},
    };
    for (const auto& c : cases) {
        // Rules stay with the peer between cases, so the previous one is cleared before the next
        // is set.
        peer.control({{"reset", true}});
        json rule = c.rule;
        // No "times" is given, so the rule meets all three attempts rather than just the first.
        rule["on"] = "launcher";
        peer.control(rule);
        auto client = client_for({url});
        auto done = run(rt, ensure_connected(client));
        ASSERT_FALSE(done) << c.entry;
        EXPECT_EQ(done.error().text(), three(c.entry));
        EXPECT_FALSE(run(rt, ws_is_connected(*client.ws))) << "a rejected connection never stays";
    }
}

TEST_F(EnsureConnectedTest, WrongSecureTokenOrBuildIsRefusedByThePeer) {
    check_proof("the-server-token");
    auto client = client_for({peer.url()}, "another-token");
    auto done = run(rt, ensure_connected(client));
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().text().find("handshake rejected: WebSocket: Invalid secureHash"),
              std::string::npos);
    // The peer's own verdict shows that only the secure hash was wrong, so the refusal came from
    // the token and not from the executable.
    EXPECT_EQ(peer.next("request").at("proof"), json({{"hash", true}, {"secure", false}}));

    // Now the token is right and the expected executable is another file. The mismatch must lead
    // to a request to update, with the address set here.
    peer.control(
        {{"handshake", {{"token", token}, {"exe", "/bin/sh"}, {"update_url", "https://u"}}}});
    auto stale_build = client_for({peer.url()});
    auto rejected = run(rt, ensure_connected(stale_build));
    ASSERT_FALSE(rejected);
    EXPECT_NE(rejected.error().text().find(
                  "Launcher update required (hash mismatch?). Server URL: https://u"),
              std::string::npos);
}

TEST_F(EnsureConnectedTest, HandshakeAcceptedUnlessNeedUpdateIsBooleanTrue) {
    // None of these is the boolean true, though the text "true" and the number 1 come close. Each
    // must let the handshake pass.
    for (json need : {json(false), json("true"), json(1), json(nullptr)}) {
        peer.control({{"reset", true}});
        peer.control({{"on", "launcher"}, {"reply", {{"needUpdate", need}}}});
        auto client = client_for({peer.url()});
        auto done = run(rt, ensure_connected(client));
        EXPECT_TRUE(done) << need.dump() << ": " << done.error().text();
        run(rt, ws_close(*client.ws));
    }
}

TEST_F(EnsureConnectedTest, ThreeFailedConnectAttemptsNameTheLastEndpoint) {
    const std::string refused = test::refused_url();
    const std::string silent = peer.silent_url();
    // Each attempt goes through the whole list, and only the last endpoint's failure is kept. With
    // the silent one last, all three entries report its timeout.
    auto client = client_for({refused, silent});
    auto done = run(rt, ensure_connected(client));
    ASSERT_FALSE(done);
    std::string entry = "connect failed: WebSocket: " + silent + ": connect timeout";
    EXPECT_EQ(done.error().text(),
              "WebSocket: Launcher handshake failed after 3 attempts: attempt 1: " + entry +
                  " | attempt 2: " + entry + " | attempt 3: " + entry);

    // The same two endpoints in the other order, which proves that the position decides and not
    // the kind of failure. Error 111 is Linux's code for a refused connection.
    auto reversed = client_for({silent, refused});
    auto other = run(rt, ensure_connected(reversed));
    ASSERT_FALSE(other);
    std::string refused_entry =
        "connect failed: WebSocket: " + refused + ": Connection refused (os error 111)";
    EXPECT_EQ(other.error().text(),
              "WebSocket: Launcher handshake failed after 3 attempts: attempt 1: " + refused_entry +
                  " | attempt 2: " + refused_entry + " | attempt 3: " + refused_entry);

    auto none = client_for({peer.url()});
    // Emptied only after the client is built, because client_for reads the first address. With no
    // endpoint to try, the entry names no address and still counts as a failed attempt.
    none.ws_urls.clear();
    auto empty = run(rt, ensure_connected(none));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(),
              "WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: "
              "Not connected to LaunchServer | attempt 2: connect failed: Not connected to "
              "LaunchServer | attempt 3: connect failed: Not connected to LaunchServer");
}

TEST_F(EnsureConnectedTest, NetworkFailuresCarryTheSystemsOwnTexts) {
    struct Case {
        std::string url;
        std::string text;  // after "<url>: "
    };
    const Case cases[] = {
        {test::refused_url(), "Connection refused (os error 111)"},
        // An empty label: the resolver refuses the name without asking any server.
        {"wss://unknown..quorvane/api", "Name or service not known"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto client = client_for({c.url});
        auto done = run(rt, ensure_connected(client));
        ASSERT_FALSE(done);
        // The search text runs up to " | attempt 2", so anything added after the system's message
        // would make it fail.
        EXPECT_NE(done.error().text().find("attempt 1: connect failed: WebSocket: " + c.url + ": " +
                                           c.text + " | attempt 2"),
                  std::string::npos)
            << done.error().text();
    }
}

TEST_F(EnsureConnectedTest, LaterEndpointThatConnectsBecomesTheEndpointText) {
    // The silent endpoint comes first and has to time out before the second is tried. The address
    // reported must then be the one that answered, not the first of the list.
    auto client = client_for({peer.silent_url(), peer.url("localhost")});
    ASSERT_TRUE(run(rt, ensure_connected(client)));
    EXPECT_EQ(client.ws->url(), peer.url("localhost"));
}

TEST_F(EnsureConnectedTest, HandshakeLostMidRequestIsRetried) {
    // The two rules serve one request each, in order: the first handshake loses its connection,
    // the second gets no answer and the third is answered normally.
    peer.control({{"on", "launcher"}, {"times", 1}, {"terminate", true}});
    peer.control({{"on", "launcher"}, {"times", 1}, {"silent", true}});
    auto client = client_for({peer.url()});
    auto done = run(rt, ensure_connected(client));
    ASSERT_TRUE(done) << done.error().text();
    // Three separate connections show that each retry connects afresh, even after the silent case,
    // where the peer had not closed the old one.
    for (int conn = 1; conn <= 3; ++conn) EXPECT_EQ(peer.next("connection").at("conn"), conn);
}

}  // namespace
}  // namespace quorvane::gravit
