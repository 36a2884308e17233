// The site API transport against stand-in bases and resolvers over real TLS on loopback.
#include <gtest/gtest.h>

#include "auth_http/auth_http_request.hpp"
#include "auth_http/http_exchange.hpp"
#include "support/proxy_peer.hpp"
#include "support/site_fixture.hpp"

namespace quorvane::test {
namespace {

using auth_http::auth_http_request;

class Transport : public SiteApiTest {
protected:
    Result<auth_http::HttpResponse, std::string> request(
        const std::string& method, const std::string& path,
        std::optional<std::string> bearer = std::nullopt,
        std::optional<std::string> body = std::nullopt) {
        return run_task(rt, auth_http_request(rt.blocking_pool(), method, path, std::move(bearer),
                                              std::move(body), settings));
    }
    std::string failure(const std::string& method, const std::string& path) {
        auto r = request(method, path);
        EXPECT_FALSE(r.has_value());
        return r ? std::string("<response>") : r.error();
    }

    auth_http::AuthHttpSettings settings = fast();
    PeerProcess site{"site-api/server.mjs"};
};

TEST_F(Transport, FirstAnsweringBaseWinsWhateverItsStatus) {
    PeerProcess second("site-api/server.mjs");
    int refused = refused_port();
    control(second, {{"record", true}});
    control(site, {{"record", true}});

    // A refused first base: the second answers.
    use_bases({base("quorvane.localhost", refused), base("api.quorvane.localhost", second.port())});
    auto ok = request("GET", "/health?probe=1");
    ASSERT_TRUE(ok.has_value()) << ok.error();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(nlohmann::json::parse(*ok->read_body()), nlohmann::json({{"ok", true}}));
    auto seen = second.next_line().at("request");
    EXPECT_EQ(seen.at("path"), "/health?probe=1");
    EXPECT_EQ(seen.at("host"), fmt::format("api.quorvane.localhost:{}", second.port()));

    // A first base answering 500 is returned at once; the next base is never asked.
    control(site, {{"script", {{"method", "GET"}, {"path", "/health"}, {"status", 500}}}});
    use_bases({base("www.quorvane.localhost", site.port()),
               base("api.quorvane.localhost", second.port())});
    auto err = request("GET", "/health");
    ASSERT_TRUE(err.has_value()) << err.error();
    EXPECT_EQ(err->status, 500);
    EXPECT_EQ(site.next_line().at("request").at("path"), "/health");
    // The next thing the second base hears is this later marker, not the /health above.
    use_bases({base("api.quorvane.localhost", second.port())});
    ASSERT_TRUE(request("GET", "/marker").has_value());
    EXPECT_EQ(second.next_line().at("request").at("path"), "/marker");
}

// Through an https proxy the server's head is the answer, never the tunnel's "200 Connection
// established": a head-only exchange reads the server's status, and a server that never speaks
// is a time-out, not a response.
TEST_F(Transport, ThroughAProxyOnlyTheServersHeadCounts) {
    ProxyPeer proxy;
    control(site, {{"script", {{"method", "GET"}, {"path", "/health"}, {"status", 503}}}});
    auto client = auth_http::HttpClient::build({.connect_timeout = std::chrono::milliseconds(1000),
                                                .total_timeout = std::chrono::milliseconds(1500)});
    ASSERT_TRUE(client) << client.error();
    const std::string health = base("127.0.0.1", site.port()) + "/health";
    const std::string hanging = base("127.0.0.1", site.port("hang_port")) + "/health";

    auto head = auth_http::perform_exchange(*client, {"GET", health, {}, {}}, true);
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(head->status, 503);
    auto whole = auth_http::perform_exchange(*client, {"GET", health, {}, {}});
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->status, 503);
    for (const auto& [name, value] : whole->headers) {
        EXPECT_NE(name, "Proxy-Agent");
    }
    auto silent = auth_http::perform_exchange(*client, {"GET", hanging, {}, {}});
    ASSERT_FALSE(silent) << "answered with status " << silent->status;
    EXPECT_EQ(auth_http::transport_error_kind(silent.error()), "timeout");

    EXPECT_EQ(proxy.tunnels(),
              (std::vector<std::string>{fmt::format("127.0.0.1:{}", site.port()),
                                        fmt::format("127.0.0.1:{}", site.port()),
                                        fmt::format("127.0.0.1:{}", site.port("hang_port"))}));
}

TEST_F(Transport, OnlyAllowListedHttpsBasesAreTried) {
    control(site, {{"record", true}});
    // Plain http, a foreign host under the worker domain and a path are dropped; the allowed
    // fallback origin's host is kept.
    use_bases({fmt::format("http://quorvane.localhost:{}", site.port()),
               base("other-api.workers.localhost", site.port()),
               base("quorvane.localhost", site.port()) + "/v1",
               base("quorvane-api.workers.localhost", site.port()) + "/"});
    auto reply = request("GET", "/health");
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(site.next_line().at("request").at("host"),
              fmt::format("quorvane-api.workers.localhost:{}", site.port()));
}

TEST_F(Transport, UnreachableTextsListEveryFailureInOrder) {
    int refused = refused_port();
    std::string refused_base = base("quorvane.localhost", refused);
    std::string hanging_base = base("www.quorvane.localhost", site.port("hang_port"));
    // Bases on other ports than 443 are not looked up over DNS-over-HTTPS.
    control(cloudflare, {{"name", "quorvane.localhost"}, {"answer", {{"addresses", {"127.0.0.1"}}}}});
    control(cloudflare, {{"name", "www.quorvane.localhost"},
                         {"answer", {{"addresses", {"127.0.0.1"}}}}});
    use_bases({refused_base, hanging_base});
    EXPECT_EQ(failure("GET", "/health"),
              fmt::format("auth_unreachable:{}:connect,{}:timeout{}", refused_base, hanging_base,
                          default_tail()));
}

TEST_F(Transport, RefusedBaseIsRetriedOnResolvedAddressesWithTheHostName) {
    control(site, {{"record", true}});
    control(cloudflare, {{"record", true}});
    control(google, {{"record", true}});
    // The first resolver talks garbage, the second gives an address that refuses and then one
    // that answers; the pinned connection still names and verifies quorvane.localhost.
    control(cloudflare, {{"answer", {{"status", 200}, {"raw", "<html>not json"}}}});
    control(google, {{"answer", {{"addresses", {"::1", "127.0.0.1"}}}}});
    settings.pinned_port = static_cast<std::uint16_t>(site.port());
    use_bases({"https://quorvane.localhost"});

    auto reply =
        request("POST", "/gravit/refreshtoken", "launcher-token", R"({"refreshToken":"r1"})");
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, 401);  // the stand-in knows no bearer yet: any status is an answer
    auto seen = site.next_line().at("request");
    EXPECT_EQ(seen.at("host"), "quorvane.localhost");
    EXPECT_EQ(seen.at("body"), nlohmann::json({{"refreshToken", "r1"}}));

    for (auto* resolver : {&cloudflare, &google}) {
        auto query = resolver->next_line().at("query");
        EXPECT_EQ(query.at("search"), "?name=quorvane.localhost&type=A");
        EXPECT_EQ(query.at("accept"), "application/dns-json");
        EXPECT_EQ(query.at("has_authorization"), false);
    }
}

TEST_F(Transport, EveryAddressRefusedIsListedAfterItsBase) {
    int refused = refused_port();
    settings.pinned_port = static_cast<std::uint16_t>(refused);
    // Only type-1 records count; a CNAME record and unreadable data are skipped.
    control(cloudflare, {{"answer", {{"body", {{"Answer", nullptr}}}}}});
    control(google, {{"name", "quorvane.localhost"},
                     {"answer",
                      {{"body",
                        {{"Answer",
                          {{{"type", 5}, {"data", "edge.example."}},
                           {{"type", 1}, {"data", "127.0.0.1"}},
                           {{"type", 1}, {"data", "not-an-address"}},
                           {{"type", 1}, {"data", "::1"}}}}}}}}});
    std::string second = base("api.quorvane.localhost", refused);
    use_bases({"https://quorvane.localhost", second});
    EXPECT_EQ(failure("GET", "/health"),
              fmt::format("auth_unreachable:https://quorvane.localhost:connect,"
                          "https://quorvane.localhost@127.0.0.1:connect,"
                          "https://quorvane.localhost@::1:connect,{}:connect{}",
                          second, default_tail()));
}

TEST_F(Transport, ResolverTroubleEndsPromptlyInTheBaseItem) {
    // One resolver never answers, the other answers 400 without records: no pinned attempt.
    control(cloudflare, {{"name", "quorvane.localhost"}, {"answer", {{"hang", true}}}});
    control(google, {{"answer", {{"status", 400}, {"body", {{"Status", 1}}}}}});
    use_bases({"https://quorvane.localhost"});
    EXPECT_EQ(failure("GET", "/health"),
              "auth_unreachable:https://quorvane.localhost:connect" + default_tail());
}

TEST_F(Transport, SentRequestsThatMayHaveArrivedAreNotRepeated) {
    PeerProcess second("site-api/server.mjs");
    std::string slow = base("quorvane.localhost", site.port());
    use_bases({slow, base("api.quorvane.localhost", second.port())});
    control(site, {{"script", {{"method", "GET"}, {"path", "/slow"}, {"delay_ms", 5000}}}});
    control(site, {{"script", {{"method", "POST"}, {"path", "/slow"}, {"delay_ms", 5000}}}});
    control(second, {{"script", {{"method", "GET"}, {"path", "/slow"}, {"status", 200}}}});

    // A read may go on to the next base after a time-out ...
    auto read = request("GET", "/slow");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->status, 200);
    // ... a write may already have taken effect, so it stops with a time-out.
    auto write = request("POST", "/slow", std::nullopt, "{}");
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error(), fmt::format("auth_transport:timeout:{}", slow));
}

TEST_F(Transport, FailuresThatAreNotUnreachableStopAtTheirBase) {
    std::string first = base("quorvane.localhost", site.port());
    use_bases({first, base("api.quorvane.localhost", site.port())});
    control(site, {{"record", true}});

    // A token that cannot go into a header: nothing is sent.
    auto bad = request("GET", "/health", "tok\r\nX-Injected: 1");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), fmt::format("auth_transport:request:{}", first));
    EXPECT_EQ(bad.error().find("tok"), std::string::npos);

    // A connection that breaks before the reply.
    control(site, {{"script", {{"method", "GET"}, {"path", "/broken"}, {"destroy", true}}}});
    auto broken = request("GET", "/broken");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), fmt::format("auth_transport:network:{}", first));
    EXPECT_EQ(site.next_line().at("request").at("path"), "/broken");
}

TEST_F(Transport, BearerAndBodyHeaders) {
    use_bases({base("quorvane.localhost", site.port())});
    control(site, {{"record", true}});
    control(site, {{"bearer", "launcher-token"}});

    ASSERT_TRUE(request("DELETE", "/api/x", "").has_value());
    auto none = site.next_line().at("request");
    EXPECT_EQ(none.at("method"), "DELETE");
    EXPECT_EQ(none.at("has_authorization"), false);
    EXPECT_EQ(none.at("content_type"), nullptr);

    ASSERT_TRUE(request("PATCH", "/api/x", "launcher-token", R"({"a":1})").has_value());
    auto with = site.next_line().at("request");
    EXPECT_EQ(with.at("bearer_ok"), true);
    EXPECT_EQ(with.at("content_type"), "application/json");
    EXPECT_EQ(with.at("body"), nlohmann::json({{"a", 1}}));
}

TEST_F(Transport, UnreadableConfigIsReportedAndNothingIsSent) {
    write_file(config::launcher_data_dir() / "config.json", "{\"ram_gb\": ");
    auto text = failure("GET", "/health");
    EXPECT_TRUE(text.starts_with("auth_config:")) << text;
}

}  // namespace
}  // namespace quorvane::test
