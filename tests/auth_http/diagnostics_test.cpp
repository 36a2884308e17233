// Network diagnostics: one record per trusted base with the resolver and HTTPS findings.
#include <gtest/gtest.h>

#include "auth_http/network_diagnostics.hpp"
#include "support/site_fixture.hpp"

namespace quorvane::test {
namespace {

using auth_http::EndpointDiagnostic;

class Diagnostics : public SiteApiTest {
protected:
    Result<std::vector<EndpointDiagnostic>, std::string> diagnose() {
        return run_task(rt, auth_http::network_diagnostics(rt.blocking_pool(), fast()));
    }
};

TEST_F(Diagnostics, RefusedSlowAndMissingHealth) {
    PeerProcess slow("site-api/server.mjs");
    PeerProcess missing("site-api/server.mjs");
    control(slow, {{"script", {{"method", "GET"}, {"path", "/health"}, {"delay_ms", 5000}}}});
    control(missing, {{"script", {{"method", "GET"}, {"path", "/health"}, {"status", 404}}}});
    control(cloudflare, {{"name", "www.quorvane.localhost"},
                         {"answer", {{"addresses", {"127.0.0.1"}}}}});
    control(google, {{"answer", {{"status", 200}, {"raw", "garbage"}}}});
    std::string refused = base("quorvane.localhost", refused_port());
    std::string slow_base = base("www.quorvane.localhost", slow.port());
    std::string missing_base = base("api.quorvane.localhost", missing.port());
    use_bases({refused, slow_base, missing_base, slow_base + "/"});

    auto records = diagnose();
    ASSERT_TRUE(records.has_value()) << records.error();
    // The repeated base counts once; the built-in fallbacks come last.
    ASSERT_EQ(records->size(), 5u);
    const auto& r = *records;
    EXPECT_EQ(r[0].endpoint, refused);
    EXPECT_EQ(r[0].https_status, std::nullopt);
    EXPECT_EQ(r[0].error_code, "connect");
    EXPECT_FALSE(r[0].doh);
    EXPECT_EQ(r[1].endpoint, slow_base);
    EXPECT_EQ(r[1].error_code, "timeout");
    EXPECT_TRUE(r[1].doh);
    EXPECT_EQ(r[2].https_status, 404);
    EXPECT_EQ(r[2].error_code, std::nullopt);
    EXPECT_FALSE(r[2].doh);
    EXPECT_EQ(r[3].endpoint, "https://api.quorvane.localhost");
    EXPECT_EQ(r[3].error_code, "connect");

    EndpointDiagnostic sample = r[2];
    sample.dns = true;
    EXPECT_EQ(auth_http::write_diagnostics({sample}),
              fmt::format(R"([{{"endpoint":"{}","dns":true,"doh":false,"https_status":404,)"
                          R"("error_code":null}}])",
                          missing_base));
}

TEST_F(Diagnostics, UnreadableConfigFailsTheCommand) {
    write_file(config::launcher_data_dir() / "config.json", "[");
    auto records = diagnose();
    ASSERT_FALSE(records.has_value());
    EXPECT_TRUE(records.error().starts_with("auth_config:")) << records.error();
}

}  // namespace
}  // namespace quorvane::test
