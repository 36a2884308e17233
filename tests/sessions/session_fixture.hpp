#pragma once
// A LaunchServer client on the stand-in LaunchServer, with the session kept in an in-memory
// credential store and the data directory in a temporary folder. Cases that renew a token pair
// also start the stand-in site API.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_http/refresh_token.hpp"
#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/session/session_commands.hpp"
#include "shared/user_session.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"
#include "session_store/session_store.hpp"
#include "support/launchserver_peer.hpp"
#include "support/peer_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

using namespace std::chrono_literals;

template <class T>
std::string json_text(const T& value) {
    return quorvane::json::to_json(value);
}

class SessionTest : public ::testing::Test {
protected:
    static constexpr gravit::LinkTimings fast{3s, {0ms, 20ms, 40ms}, 1s};

    void SetUp() override {
        ::setenv("LOCALAPPDATA", appdata.path().c_str(), 1);
        std::filesystem::create_directories(config::launcher_data_dir());
    }
    void TearDown() override { ::unsetenv("LOCALAPPDATA"); }

    gravit::GravitClient make_client(std::vector<std::string> urls = {}) {
        if (urls.empty()) urls = {peer.url()};
        auto config = config::default_config();
        config.gravit_ws_url = urls.front();
        auto client = gravit::build_gravit_client(config, rt.executor(), store, fast);
        client.ws_urls = std::move(urls);
        auth_http::AuthHttpSettings site;
        site.connect_timeout = 1000ms;
        site.total_timeout = 1500ms;
        site.doh_timeout = 500ms;
        client.token_renewal = auth_http::site_token_renewal(rt.blocking_pool(), site);
        return client;
    }
    std::shared_ptr<gravit::GravitLock> make_lock(std::vector<std::string> urls = {}) {
        return std::make_shared<gravit::GravitLock>(rt.executor(), make_client(std::move(urls)));
    }

    // The session kept in the store, if any.
    std::optional<quorvane::UserSession> stored() {
        auto s = session_store::load_session(store);
        EXPECT_TRUE(s);
        return s ? *s : std::nullopt;
    }
    void save(const quorvane::UserSession& s) { ASSERT_TRUE(session_store::save_session(store, s)); }

    // Writes config.json with the site API base and the launcher bearer token.
    void configure_site(int site_port, std::string bearer) {
        nlohmann::json config = {{"ram_gb", 4},
                                 {"auth_api_url", fmt::format("https://quorvane.localhost:{}",
                                                              site_port)},
                                 {"gravit_bearer_token", std::move(bearer)}};
        write_file(config::launcher_data_dir() / "config.json", config.dump(2));
    }

    // The type of the next request the stand-in received.
    std::string next_type() { return peer.next("request").at("type"); }
    nlohmann::json next_frame(std::string_view type) {
        for (;;) {
            auto r = peer.next("request");
            if (r.at("type") == type) return nlohmann::json::parse(std::string(r.at("raw")));
        }
    }

    static quorvane::UserSession session_with(std::string token, std::int64_t expire,
                                            std::optional<std::string> refresh = "refresh-1") {
        quorvane::OAuthToken pair{token, std::move(refresh), expire};
        quorvane::start_validity(pair);
        return quorvane::UserSession{"Steve", "uuid-1", token, "std", pair};
    }

    // Signs the demo account in on the stand-in and returns its session as stored.
    quorvane::UserSession sign_in_demo(std::shared_ptr<gravit::GravitLock> lock) {
        auto done = run(rt, gravit::gravit_login(lock, "demo", "demo", "std"));
        EXPECT_TRUE(done) << (done ? "" : done.error());
        return *stored();
    }

    TempDir appdata;
    // Outlives the runtime: a background task may still reach it while the runtime stops.
    platform::MemoryCredentialStore store;
    runtime::Runtime rt{2};
    LaunchServerPeer peer;
};

}  // namespace quorvane::test
