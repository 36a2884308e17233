#pragma once
// The site API stand-in with its store, named as the only trusted base, recording every request.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "auth_http/access_token.hpp"
#include "auth_http/auth_http_request.hpp"
#include "common/digest.hpp"
#include "json/record.hpp"
#include "support/site_fixture.hpp"

namespace quorvane::test {

// A session source that knows one held token (or none) and nothing saved.
struct HeldTokenSource : auth_http::SessionSource {
    explicit HeldTokenSource(std::optional<std::string> token) : held(std::move(token)) {}
    std::optional<std::string> held;
    int consulted = 0;

    std::filesystem::path data_dir() override { return {}; }
    runtime::Task<std::optional<std::string>> held_access_token() override {
        ++consulted;
        co_return held;
    }
    LsResult<std::optional<UserSession>> load_session() override {
        return std::optional<UserSession>{};
    }
    LsResult<std::optional<UserSession>> load_saved_session(const std::filesystem::path&) override {
        return std::optional<UserSession>{};
    }
};

inline std::string sha256_hex(std::string_view text) {
    return hex_lower(digest_of(DigestKind::Sha256, text));
}

class SiteStandInTest : public SiteConfigTest {
protected:
    void SetUp() override {
        SiteConfigTest::SetUp();
        use_bases({site_base()});
        control(site, {{"record", true}});
    }

    std::string site_base() const { return base("quorvane.localhost", site.port()); }

    // The next request the stand-in received.
    nlohmann::json next_request() { return site.next_line().at("request"); }

    // Scripts the next answer of one route.
    void script(const std::string& method, const std::string& path, int status,
                const std::string& raw, int pad_bytes = 0, int delay_ms = 0) {
        control(site, {{"script",
                        {{"method", method},
                         {"path", path},
                         {"status", status},
                         {"raw", raw},
                         {"pad_bytes", pad_bytes},
                         {"delay_ms", delay_ms},
                         {"times", 1}}}});
    }

    // Proves that nothing reached the stand-in since the last request read: the next request it
    // records is this marker.
    void expect_nothing_sent() {
        auto marker =
            run_task(rt, auth_http::auth_http_request(rt.blocking_pool(), "GET", "/marker",
                                                      std::nullopt, std::nullopt));
        ASSERT_TRUE(marker.has_value()) << marker.error();
        EXPECT_EQ(next_request().at("path"), "/marker");
    }

    // "=" and the answer as the page receives it ("null" for none), or "!" and the error text.
    template <class T>
    std::string outcome(runtime::Task<Result<T, std::string>> task) {
        auto r = run_task(rt, std::move(task));
        if (!r) return "!" + r.error();
        if constexpr (std::is_same_v<T, Ok>) {
            return "=null";
        } else {
            return "=" + json::to_json(*r);
        }
    }

    // The stand-in's whole store.
    nlohmann::json dump() {
        site.send({{"dump", true}});
        return site.next_line().at("store");
    }

    // One row of the store's answer to a control command that adds it.
    nlohmann::json add(const std::string& what, const nlohmann::json& fields) {
        site.send({{what, fields}});
        auto reply = site.next_line();
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        return reply;
    }

    PeerProcess site{"site-api/server.mjs"};
};

}  // namespace quorvane::test
