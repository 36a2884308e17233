/*
 * Checks how server addresses are cleaned up, filtered and put in the order in which they are
 * tried. WebSocket addresses are normalised first and then placed among fixed candidates, while
 * API addresses must pass an allow-list before they join theirs. Expected values are built from
 * the build's own host, so the tables hold for any configured site.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "config/endpoints.hpp"
#include "config/launcher_config.hpp"

namespace quorvane::config {
namespace {

using build::site_host;
// fmt::runtime is needed because the pattern is not known at compile time.
std::string site(std::string_view pattern) {
    return fmt::format(fmt::runtime(pattern), site_host);
}

TEST(Endpoints, NormalizeWsUrl) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", "/api"},
        {"   ", "/api"},
        {site("wss://{}/launchserver/api"), site("wss://{}/launchserver/api")},
        {"  http://other.example/launchserver ", "ws://other.example/launchserver/api"},
        {"https://other.example/path/", "wss://other.example/path/api"},
        {"HTTPS://other.example/x", "HTTPS://other.example/x/api"},  // case-sensitive scheme
        {"wss://api.other.example/launchserver", "wss://api.other.example/launchserver"},
        {"ws://h/", "ws://h/api"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_ws_url(c.in), c.out) << c.in;
}

// The two site addresses come first, then the configured one after normalising, then the direct
// port. A configured address equal to the direct one is listed once, while one equal to the first
// entry appears again in third place.
TEST(Endpoints, WsCandidates) {
    const std::string first = site("wss://{}/launchserver/api");
    const std::string second = site("wss://api.{}/launchserver/api");
    const std::string direct = site("wss://{}:9274/api");
    EXPECT_EQ(ws_url_candidates(direct), (std::vector<std::string>{first, second, direct}));
    EXPECT_EQ(ws_url_candidates(first), (std::vector<std::string>{first, second, first, direct}));
    EXPECT_EQ(ws_url_candidates(" http://x.example/ls "),
              (std::vector<std::string>{first, second, "ws://x.example/ls/api", direct}));
}

TEST(Endpoints, AllowedApiHosts) {
    struct Case {
        std::string url;
        bool allowed;
    };
    // The scheme must be https and the host must match exactly apart from letter case. A port,
    // query or fragment is accepted, but a path other than "/" is not. The evil rows guard against
    // matching the site name as a mere suffix or prefix.
    const Case cases[] = {
        {site("https://{}"), true},
        {site("https://{}/"), true},
        {site("https://www.{}"), true},
        {site("https://API.{}"), true},
        {site("HTTPS://{}"), true},
        {site("https://{}:8443"), true},
        {site("https://{}/?x=1"), true},
        {site("https://{}#frag"), true},
        {std::string(build::fallback_api_origin), true},
        {site("http://{}"), false},
        {site("https://{}/launchserver"), false},
        {site("https://{}/api"), false},
        {site("https://evil.{}"), false},
        {site("https://{}.evil.example"), false},
        // Only the configured fallback origin, not any host under the worker domain.
        {fmt::format("https://other{}", build::worker_domain_suffix), false},
        {"https://example.com", false},
        {site("{}"), false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_allowed_api_host(c.url), c.allowed) << c.url;
}

TEST(Endpoints, AuthApiCandidates) {
    LauncherConfig config;
    EXPECT_EQ(auth_api_candidates(config),
              (std::vector<std::string>{site("https://{}"), site("https://api.{}"),
                                        std::string(build::fallback_api_origin)}));

    // Trimming comes before comparison, so this address equals the first fallback and the pair
    // gives one entry. The foreign host is dropped.
    config.auth_api_url = site(" https://api.{}// ");
    config.auth_api_fallback_urls = {site("https://api.{}"), "https://evil.example",
                                     site("https://www.{}/")};
    EXPECT_EQ(auth_api_candidates(config),
              (std::vector<std::string>{site("https://api.{}"), site("https://www.{}")}));

    // Nothing configured passes the allow-list here, so the https site origin is used and the
    // caller still gets one address to try.
    config.auth_api_url = site("http://{}");
    config.auth_api_fallback_urls = {"https://evil.example", site("https://{}/path")};
    EXPECT_EQ(auth_api_candidates(config), (std::vector<std::string>{site("https://{}")}));
}

}  // namespace
}  // namespace quorvane::config
