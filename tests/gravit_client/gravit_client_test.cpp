#include <gtest/gtest.h>

#include "config/launcher_config.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/client/handshake.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::gravit {
namespace {

using namespace std::chrono_literals;

TEST(GravitClient, BuiltFromTheConfigurationWithProductionLimits) {
    runtime::Runtime rt{1};
    platform::MemoryCredentialStore store;
    auto config = config::default_config();
    config.gravit_ws_url = "https://ls.example/custom";
    config.gravit_http_url = "https://ls.example/files";
    config.gravit_secure_token = "tok";
    auto client = build_gravit_client(config, rt.executor(), store);
    EXPECT_EQ(client.credentials, &store);
    EXPECT_EQ(client.http_url, "https://ls.example/files");
    EXPECT_EQ(client.secure_token, "tok");
    EXPECT_EQ(client.ws_urls, config::ws_url_candidates("https://ls.example/custom"));
    EXPECT_EQ(client.ws->url(), "https://ls.example/custom") << "kept as configured";
    EXPECT_FALSE(client.session);
    EXPECT_EQ(client.timings.reply_limit, 30s);
    EXPECT_EQ(client.timings.connect_limit, 6s);
    EXPECT_EQ(client.timings.attempt_pauses,
              (std::array<std::chrono::milliseconds, 3>{0ms, 400ms, 900ms}));
    EXPECT_EQ(client.ws->limits.reply_limit, 30s);

    auto ws = client.ws;
    config.gravit_ws_url = "wss://other.example/api";
    config.gravit_http_url = "https://other.example/";
    config.gravit_secure_token = "new";
    apply_gravit_config(client, config);
    EXPECT_EQ(client.ws, ws) << "the channel is never replaced";
    EXPECT_EQ(client.http_url, "https://other.example/");
    EXPECT_EQ(client.secure_token, "new");
    EXPECT_EQ(client.ws_urls, config::ws_url_candidates("wss://other.example/api"));
    EXPECT_EQ(client.ws->url(), "wss://other.example/api");
}

TEST(GravitClient, LaunchServerWebBase) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/launchserver//", "https://h/launchserver"},
        {"https://h/launchserver", "https://h/launchserver"},
        {"https://h/LaunchServer", "https://h/LaunchServer/launchserver"},
        {"https://h/", "https://h/launchserver"},
        {"", "/launchserver"},
        {" https://h ", " https://h /launchserver"},
    };
    for (auto [base, want] : cases) EXPECT_EQ(launchserver_url(base), want) << base;
}

TEST(Handshake, SecureHashAndLauncherHashForms) {
    // SHA-256 of "tok.salt" and of "." + salt, in padded standard Base64.
    EXPECT_EQ(secure_hash("tok", "salt"), "h6xy2h0xS9Gib8KaLNLtH7XU9LMQp81RaJC7DjANqI4=");
    EXPECT_EQ(secure_hash("", "salt"), "8aNqrl+JGmxpXRJiHR4OzEzuGl6VF4TYdLjmrZTeIj8=");
    auto hash = launcher_hash();
    EXPECT_EQ(hash.size(), 88u);
    EXPECT_TRUE(hash.ends_with("=="));
    EXPECT_EQ(hash, launcher_hash()) << "the same build always yields the same hash";
}

}  // namespace
}  // namespace quorvane::gravit
