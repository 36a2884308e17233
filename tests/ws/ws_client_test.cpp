// The request channel against the stand-in LaunchServer over real TLS on loopback.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "gravit/ws/ws_client.hpp"
#include "runtime/runtime.hpp"
#include "support/launchserver_peer.hpp"

namespace quorvane::gravit {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::LaunchServerPeer;
using test::run;
namespace asio = runtime::asio;

// The client is held by reference while the other arguments are copied into the coroutine, so a
// test must keep the client alive until the future from start() is ready.
runtime::Task<void> deliver(WsClient& ws, std::shared_ptr<std::promise<LsResult<json>>> promise,
                            std::string type, json fields) {
    promise->set_value(co_await ws_request(ws, type, std::move(fields)));
}

class WsClientTest : public ::testing::Test {
protected:
    // Opens a connection to the peer and makes it the client's current one.
    void connect(WsClient& ws, std::string_view host = "127.0.0.1") {
        auto opened = run(rt, ws_connect(rt.executor(), peer.url(host), 5s));
        ASSERT_TRUE(opened) << opened.error().message;
        run(rt, ws_install(ws, std::move(*opened), peer.url(host)));
        // Takes this connection's event off the peer, so a later wait for a connection event
        // cannot be satisfied by it.
        peer.next("connection");
    }
    // The configured address is not dialled: connect() opens the peer's own address and installs
    // the result. Tests about waiting pass a request limit; the others take the default.
    std::shared_ptr<WsClient> connected(WsLimits limits = {}) {
        auto ws = new_ws_client(rt.executor(), "wss://configured.example/api", limits);
        connect(*ws);
        return ws;
    }
    // Starts a request without waiting for it.
    std::future<LsResult<json>> start(WsClient& ws, std::string type,
                                      json fields = json::object()) {
        // Shared because the coroutine sets the result after this function has returned.
        auto promise = std::make_shared<std::promise<LsResult<json>>>();
        auto future = promise->get_future();
        // The request runs on the runtime, so it may not have been sent when start() returns.
        // Tests that depend on the order of requests wait for the peer's "request" event first.
        asio::co_spawn(rt.executor(), deliver(ws, promise, std::move(type), std::move(fields)),
                       asio::detached);
        return future;
    }

    runtime::Runtime rt{2};
    LaunchServerPeer peer;
};

// The failure comes back as a value, with the same text that later tests expect after a lost or
// closed connection.
TEST_F(WsClientTest, FreshClientIsNotConnectedAndSendsNothing) {
    auto ws = new_ws_client(rt.executor(), "wss://configured.example/api");
    EXPECT_FALSE(run(rt, ws_is_connected(*ws)));
    auto reply = run(rt, ws_request(*ws, "profiles", json::object()));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "Not connected to LaunchServer");
    run(rt, ws_close(*ws));  // harmless with nothing connected, twice
    run(rt, ws_close(*ws));
    EXPECT_EQ(ws->url(), "wss://configured.example/api");
    EXPECT_FALSE(peer.any("connection", 100ms));
}

TEST_F(WsClientTest, RequestFrameIsCompactSortedAndCarriesAFreshV4Id) {
    auto ws = connected();
    // The keys are given out of order to show sorting by byte: "Zeta" goes before "a", and
    // "authType" before "auth_id" because T (0x54) is below the underscore (0x5F). The caller's
    // "type" and "requestUUID" must lose to the client's own values.
    json fields = {{"b", 1},
                   {"a", "é"},
                   {"auth_id", 2},
                   {"authType", 3},
                   {"Zeta", true},
                   {"type", "overwritten"},
                   {"requestUUID", "overwritten"}};
    auto reply = run(rt, ws_request(*ws, "profiles", fields));
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->at("type"), "profiles");

    std::string raw = peer.next("request").at("raw");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        raw, m,
        std::regex(R"re(\{"Zeta":true,"a":"é","authType":3,"auth_id":2,"b":1,"requestUUID":")re"
                   R"re(([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})",)re"
                   R"re("type":"profiles"\})re")))
        << raw;
    // The reply echoes the id, so it is returned whole.
    EXPECT_EQ(reply->at("requestUUID"), m[1].str());

    ASSERT_TRUE(run(rt, ws_request(*ws, "profiles", json::object())));
    std::string second = peer.next("request").at("raw");
    EXPECT_EQ(second.find(m[1].str()), std::string::npos) << "ids are drawn anew";
    EXPECT_TRUE(second.starts_with(R"({"requestUUID":")")) << second;
}

TEST_F(WsClientTest, RepliesAreMatchedByIdInWhateverOrderTheyArrive) {
    auto ws = connected();
    peer.control({{"on", "profiles"}, {"delay_ms", 300}, {"reply", {{"which", "slow"}}}});
    peer.control({{"on", "setProfile"}, {"reply", {{"which", "fast"}}}});
    auto slow = start(*ws, "profiles");
    // Waits until the peer holds the slow request. Without this the two coroutines could send in
    // either order, and the replies would not be sure to overtake each other.
    peer.next("request");
    auto fast = start(*ws, "setProfile");
    auto fast_reply = fast.get();
    ASSERT_TRUE(fast_reply) << fast_reply.error().text();
    EXPECT_EQ(fast_reply->at("which"), "fast");
    // A zero wait only polls. It has meaning because the fast reply is already in and the slow one
    // is held back for 300 ms.
    EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout) << "the slow one still waits";
    auto slow_reply = slow.get();
    ASSERT_TRUE(slow_reply) << slow_reply.error().text();
    EXPECT_EQ(slow_reply->at("which"), "slow");
}

TEST_F(WsClientTest, IdIsMatchedByValueInEveryTextForm) {
    auto ws = connected();
    for (std::string form : {"upper", "simple", "braced", "urn"}) {
        // Ids go out in lowercase with hyphens, so comparing text would miss all four forms. The
        // form's name in the reply shows that this round's rule gave the answer.
        peer.control(
            {{"on", "profiles"}, {"times", 1}, {"uuid", form}, {"reply", {{"form", form}}}});
        auto reply = run(rt, ws_request(*ws, "profiles", json::object()));
        ASSERT_TRUE(reply) << form << ": " << reply.error().text();
        EXPECT_EQ(reply->at("form"), form);
    }
}

TEST_F(WsClientTest, ErrorRepliesBecomeAuthOrWebSocketErrors) {
    struct Case {
        json reply;
        std::string text;  // empty: a success
    };
    // Only the exact string "error" as the type makes a failure, so "Error", 7 and a missing type
    // are successes. Within a failure, "auth." anywhere in the text selects the Auth prefix, as in
    // "bad oauth.token here", and an error field that is missing or not a string becomes "Unknown
    // error".
    const Case cases[] = {
        {{{"type", "error"}, {"error", "auth.wrongpassword"}}, "Auth: auth.wrongpassword"},
        {{{"type", "error"}, {"error", "bad oauth.token here"}}, "Auth: bad oauth.token here"},
        {{{"type", "error"}, {"error", "Auth.capital"}}, "WebSocket: Auth.capital"},
        {{{"type", "error"}, {"error", "Сервер занят"}}, "WebSocket: Сервер занят"},
        {{{"type", "error"}}, "WebSocket: Unknown error"},
        {{{"type", "error"}, {"error", 42}}, "WebSocket: Unknown error"},
        {{{"type", "Error"}, {"error", "auth.x"}}, ""},
        {{{"type", 7}}, ""},
        {{{"ok", true}}, ""},
    };
    auto ws = connected();
    for (const auto& c : cases) {
        peer.control({{"on", "auth"}, {"times", 1}, {"reply", c.reply}});
        auto reply = run(rt, ws_request(*ws, "auth", json::object()));
        if (c.text.empty()) {
            ASSERT_TRUE(reply) << c.reply.dump() << ": " << reply.error().text();
            // Only the case's own keys are compared, since the reply also carries the request id.
            for (auto& [k, v] : c.reply.items()) EXPECT_EQ(reply->at(k), v);
        } else {
            ASSERT_FALSE(reply) << c.reply.dump();
            EXPECT_EQ(reply.error().text(), c.text);
        }
    }
    // An error reply ends its request, not the connection, which has served every case here.
    EXPECT_TRUE(run(rt, ws_is_connected(*ws)));
}

TEST_F(WsClientTest, NoiseFramesAndStrayRepliesChangeNothing) {
    auto ws = connected();
    // These frames precede the real reply on the same connection, so the client must pass over
    // each one while its request waits. Three name the awaited type "profiles" but have no usable
    // id, so the type alone must not match. The last is a proper error with a valid id that no
    // request is waiting for, and must not fail the one that is.
    json before = json::array({
        {{"binary", "binary bytes"}},
        {{"ping", true}},
        {{"text", "not json"}},
        {{"text", R"({"requestUUID":"00000000-0000-4000-8000-000000000000","type":"x"} trailing)"}},
        {{"text", "[1,2,3]"}},
        {{"json", {{"type", "profiles"}}}},
        {{"json", {{"type", "profiles"}, {"requestUUID", 5}}}},
        {{"json", {{"type", "profiles"}, {"requestUUID", "not-a-uuid"}}}},
        {{"json", {{"type", "error"}, {"requestUUID", "6f1c0b2e-8a47-4c1e-9d3a-2b7e5f4a1c90"}}}},
    });
    peer.control({{"on", "profiles"}, {"before", before}, {"reply", {{"real", true}}}});
    auto reply = run(rt, ws_request(*ws, "profiles", json::object()));
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->at("real"), true);
    EXPECT_TRUE(run(rt, ws_is_connected(*ws)));
}

TEST_F(WsClientTest, TimeOutThenALateReplyIsDropped) {
    // The limit is below the peer's 400 ms delay, so the request gives up with its answer still to
    // come.
    auto ws = connected(WsLimits{150ms});
    peer.control(
        {{"on", "profiles"}, {"times", 1}, {"delay_ms", 400}, {"reply", {{"late", true}}}});
    auto first = run(rt, ws_request(*ws, "profiles", json::object()));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text(), "Request timeout");
    // The late reply arrives while the next request waits; it must not be taken for its answer.
    peer.control({{"on", "profiles"}, {"delay_ms", 400}, {"reply", {{"late", false}}}});
    auto second = start(*ws, "profiles");
    auto answer = second.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), "Request timeout");
    peer.control({{"reset", true}});
    auto third = run(rt, ws_request(*ws, "profiles", json::object()));
    ASSERT_TRUE(third) << third.error().text();
    // Both delayed replies carry "late", so its absence shows that the third request got its own
    // answer.
    EXPECT_FALSE(third->contains("late"));
    // Timing out gives up a request but leaves the connection usable.
    EXPECT_TRUE(run(rt, ws_is_connected(*ws)));
}

TEST_F(WsClientTest, ServerEndingTheConnectionFailsTheWaitingRequestAtOnce) {
    // A close frame, a dropped TCP connection, and a reply beyond the 64 MiB message limit.
    const json rules[] = {
        {{"on", "profiles"}, {"close", true}},
        {{"on", "profiles"}, {"terminate", true}},
        {{"on", "profiles"}, {"pad", 64 * 1024 * 1024 + 1}},
    };
    for (const auto& rule : rules) {
        // Clears the previous round's rule, which has no "times" to end it. Each round also needs
        // a new client and connection, because the last one was ended.
        peer.control({{"reset", true}});
        peer.control(rule);
        // The limit is long: only the end of the connection may end the wait.
        auto ws = connected(WsLimits{60s});
        auto reply = run(rt, ws_request(*ws, "profiles", json::object()));
        ASSERT_FALSE(reply) << rule.dump();
        EXPECT_EQ(reply.error().text(), "Not connected to LaunchServer") << rule.dump();
        peer.next("closed");
        // The reader empties the writer as it leaves.
        for (int i = 0; i < 100 && run(rt, ws_is_connected(*ws)); ++i)
            std::this_thread::sleep_for(10ms);
        // The waiting request can fail slightly before the writer is emptied, hence the polling
        // above: up to 100 pauses of 10 ms, about a second.
        EXPECT_FALSE(run(rt, ws_is_connected(*ws)));
        auto after = run(rt, ws_request(*ws, "profiles", json::object()));
        ASSERT_FALSE(after);
        EXPECT_EQ(after.error().text(), "Not connected to LaunchServer");
    }
}

TEST_F(WsClientTest, CloseFailsEveryWaitingRequest) {
    // With a 60 s limit, an answer within the 5 s allowed below must come from the close and not
    // from a timeout.
    auto ws = connected(WsLimits{60s});
    peer.control({{"on", "profiles"}, {"silent", true}});
    auto a = start(*ws, "profiles");
    auto b = start(*ws, "profiles");
    // Both requests must have reached the peer before the close. One that started later would fail
    // with the same text merely for finding no connection, and would prove nothing about waiting
    // requests.
    peer.next("request");
    peer.next("request");
    run(rt, ws_close(*ws));
    for (auto* f : {&a, &b}) {
        // Checked before get(), which would block for as long as a stuck request kept waiting.
        ASSERT_EQ(f->wait_for(5s), std::future_status::ready);
        auto reply = f->get();
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().text(), "Not connected to LaunchServer");
    }
    EXPECT_FALSE(run(rt, ws_is_connected(*ws)));
    peer.next("closed");
    run(rt, ws_close(*ws));
}

TEST_F(WsClientTest, OldReaderDrainingNeverTouchesTheNewerConnection) {
    auto ws = new_ws_client(rt.executor(), "wss://configured.example/api", WsLimits{60s});
    connect(*ws);  // connection 1; its reader stays when connection 2 is installed over it
    connect(*ws);  // connection 2
    // The 400 ms delay keeps the request waiting on connection 2 while connection 1 is ended.
    peer.control({{"on", "profiles"}, {"delay_ms", 400}, {"reply", {{"on", "second"}}}});
    auto waiting = start(*ws, "profiles");
    EXPECT_EQ(peer.next("request").at("conn"), 2);
    // When the current connection ends, its reader fails the waiting requests and empties the
    // writer. The reader of a replaced connection must do neither: the waiting request still gets
    // its reply, and a further request still goes out.
    peer.control({{"drop", "close"}, {"conn", 1}});
    EXPECT_EQ(peer.next("closed").at("conn"), 1);
    auto reply = waiting.get();
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->at("on"), "second");
    EXPECT_TRUE(run(rt, ws_is_connected(*ws)));
    peer.control({{"reset", true}});
    EXPECT_TRUE(run(rt, ws_request(*ws, "profiles", json::object())));
}

TEST_F(WsClientTest, CertificateAndHostNameAreVerified) {
    // Names under "localhost" reach the peer without a resolver, and its certificate names them.
    auto ws = new_ws_client(rt.executor(), "wss://configured.example/api");
    connect(*ws, "quorvane.localhost");
    EXPECT_TRUE(run(rt, ws_request(*ws, "profiles", json::object())));

    // The same peer and trusted CA as above, so only the host name can make verification fail.
    auto wrong_name = run(rt, ws_connect(rt.executor(), peer.url("other.localhost"), 5s));
    ASSERT_FALSE(wrong_name);
    EXPECT_NE(wrong_name.error().message.find("certificate verify failed"), std::string::npos)
        << wrong_name.error().message;

    // Copied because unsetenv may invalidate the pointer from getenv. The variable must be set
    // when the test starts, as a string cannot be built from null.
    std::string ca = std::getenv("QUORVANE_EXTRA_CA_FILE");
    unsetenv("QUORVANE_EXTRA_CA_FILE");
    auto untrusted = run(rt, ws_connect(rt.executor(), peer.url(), 5s));
    // Restored before the assertions, since a failing ASSERT leaves the test at once and later
    // connections in this process need the CA.
    setenv("QUORVANE_EXTRA_CA_FILE", ca.c_str(), 1);
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().message.find("certificate verify failed"), std::string::npos)
        << untrusted.error().message;

    // The error names the scheme and not a refused connection, so the URL is turned down before
    // port 1 is tried.
    auto plain = run(rt, ws_connect(rt.executor(), "ws://127.0.0.1:1/api", 5s));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message, "URL scheme not supported: ws");
}

// The two failures must stay distinguishable: running out of time sets timed_out, while a refusal
// leaves it false although a limit was given. Error 111 is ECONNREFUSED on Linux, so the expected
// text is tied to that platform.
TEST_F(WsClientTest, ConnectLimitCoversASilentServer) {
    auto silent = run(rt, ws_connect(rt.executor(), peer.silent_url(), 150ms));
    ASSERT_FALSE(silent);
    EXPECT_TRUE(silent.error().timed_out);
    auto refused = run(rt, ws_connect(rt.executor(), test::refused_url(), 5s));
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().timed_out);
    EXPECT_EQ(refused.error().message, "Connection refused (os error 111)");
}

// The dot is part of what is searched for: "xoauth.y" contains "auth." from index 2, while "auth"
// lacks the dot.
TEST(WsAuthText, IsExactAndCaseSensitive) {
    EXPECT_TRUE(is_auth_error_text("auth."));
    EXPECT_TRUE(is_auth_error_text("xoauth.y"));
    EXPECT_FALSE(is_auth_error_text("Auth.y"));
    EXPECT_FALSE(is_auth_error_text("auth"));
    EXPECT_FALSE(is_auth_error_text(""));
}

}  // namespace
}  // namespace quorvane::gravit
