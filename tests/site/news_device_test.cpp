// The news feed and the device report against the stand-in site API over real TLS, both sent to
// the configured site address alone.
#include <gtest/gtest.h>

#include "lib/device_report.hpp"
#include "lib/news_feed.hpp"
#include "site_peer.hpp"

namespace quorvane::lib {
namespace {

using test::HeldTokenSource;
using test::SiteStandInTest;
using Json = nlohmann::json;
using platform::HardwareAddress;

TEST(MacAddress, FirstAdapterWithAnAddress) {
    const HardwareAddress zero{};
    const HardwareAddress a{0x3c, 0x52, 0x82, 0x0a, 0xbc, 0x01};
    const HardwareAddress b{0xff, 0, 0, 0, 0, 0};
    EXPECT_EQ(mac_address_string({}), std::nullopt);
    EXPECT_EQ(mac_address_string({zero, zero}), std::nullopt);
    EXPECT_EQ(mac_address_string({zero, a, b}), "3C:52:82:0A:BC:01");
    EXPECT_EQ(mac_address_string({b, a}), "FF:00:00:00:00:00");
}

class NewsFeed : public SiteStandInTest {
protected:
    std::string news(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto r = test::run_task(rt, gravit_get_news(rt.blocking_pool(), timeout));
        if (!r) return "!" + r.error();
        return "=" + json::to_json(*r);
    }
};

TEST_F(NewsFeed, PublishedItemsOfTheStandIn) {
    use_bases({site_base() + "//"});
    const auto got = news();
    EXPECT_TRUE(got.starts_with(R"(=[{"tag":"Ивент","title":"Строительный конкурс","date":")"))
        << got;
    EXPECT_EQ(got.find("Черновик"), std::string::npos);  // drafts are not in the feed
    auto seen = next_request();
    EXPECT_EQ(seen.at("path"), "/api/news");
    EXPECT_EQ(seen.at("has_authorization"), false);
}

TEST_F(NewsFeed, ReplyTable) {
    const std::size_t over_cap = (std::size_t{16} << 20) + 1;
    struct Case {
        const char* what;
        int status;
        std::string raw;
        std::string expected;
        std::size_t pad = 0;
        int delay_ms = 0;
    };
    const Case cases[] = {
        {"404", 404, R"({"error":"not_found"})", "=[]"},
        {"500 HTML", 500, "<html></html>", "=[]"},
        {"empty array", 200, " [] \n", "=[]"},
        {"extra keys dropped", 200,
         R"([{"desc":"d","date":"2024-01-02","id":4,"title":"T","tag":"x","img":null}])",
         R"(=[{"tag":"x","title":"T","date":"2024-01-02","desc":"d"}])"},
        {"entry without desc", 200, R"([{"tag":"x","title":"T","date":"d"}])",
         "!error decoding response body"},
        {"an object", 200, R"({"tag":"x","title":"T","date":"d","desc":"e"})",
         "!error decoding response body"},
        {"trailing data", 200, "[] []", "!error decoding response body"},
        {"over the cap", 200, "[]", "!error reading response body: longer than 16777216 bytes",
         over_cap},
        {"no answer in time", 200, "[]", "=[]", 0, 2000},
    };
    for (const auto& c : cases) {
        script("GET", "/api/news", c.status, c.raw, static_cast<int>(c.pad), c.delay_ms);
        EXPECT_EQ(news(std::chrono::milliseconds(c.delay_ms ? 500 : 10000)), c.expected) << c.what;
        EXPECT_EQ(next_request().at("path"), "/api/news") << c.what;
    }
}

TEST_F(NewsFeed, UnreachableSiteGivesNoNews) {
    use_bases({base("quorvane.localhost", test::refused_port())});
    EXPECT_EQ(news(), "=[]");
    use_bases({"not a url"});
    EXPECT_EQ(news(), "=[]");
}

class DeviceReport : public SiteStandInTest {
protected:
    // The report with these adapters; "=null" or "!" and the error text.
    std::string report(std::string token, std::vector<HardwareAddress> adapters,
                       std::optional<std::string> held = std::nullopt,
                       std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
        DeviceReportOptions options;
        options.timeout = timeout;
        options.adapters = [this, adapters] {
            ++adapter_reads;
            return adapters;
        };
        auto sessions = std::make_shared<HeldTokenSource>(std::move(held));
        auto r = test::run_task(
            rt, gravit_report_device(sessions, rt.blocking_pool(), std::move(token), options));
        return r ? "=null" : "!" + r.error();
    }

    const HardwareAddress nic{0x3c, 0x52, 0x82, 0x1a, 0x7e, 0x99};
    int adapter_reads = 0;
};

TEST_F(DeviceReport, SendsTheTokenAndAddressInTheBody) {
    add("add_session", {{"username", "steve"}, {"access_token", "steve-device-token"}});
    EXPECT_EQ(report(" steve-device-token ", {HardwareAddress{}, nic}), "=null");
    auto seen = next_request();
    EXPECT_EQ(seen.at("method"), "POST");
    EXPECT_EQ(seen.at("path"), "/api/session/device");
    EXPECT_EQ(seen.at("has_authorization"), false);
    EXPECT_EQ(seen.at("content_type"), "application/json");
    EXPECT_EQ(seen.at("body_keys"), Json({"access_token", "mac_address"}));
    EXPECT_EQ(seen.at("body"),
              Json({{"access_token", "sha256:" + test::sha256_hex("steve-device-token")},
                    {"mac_address", "3C:52:82:1A:7E:99"}}));
    // The site now knows the device and the session's address.
    auto store = dump();
    EXPECT_EQ(store.at("devices").back().at("mac_address"), "3C:52:82:1A:7E:99");
    EXPECT_EQ(store.at("sessions").back().at("mac_address"), "3C:52:82:1A:7E:99");

    // A blank argument: the held session's token.
    EXPECT_EQ(report("", {nic}, "held-token"), "=null");
    EXPECT_EQ(next_request().at("body").at("access_token"),
              "sha256:" + test::sha256_hex("held-token"));
}

TEST_F(DeviceReport, OutcomeIsNotExamined) {
    script("POST", "/api/session/device", 500, "<html>");
    EXPECT_EQ(report("t", {nic}), "=null");
    EXPECT_EQ(next_request().at("path"), "/api/session/device");
    script("POST", "/api/session/device", 200, "{}", 0, 2000);
    EXPECT_EQ(report("t", {nic}, std::nullopt, std::chrono::milliseconds(500)), "=null");
    EXPECT_EQ(next_request().at("path"), "/api/session/device");
    use_bases({base("quorvane.localhost", test::refused_port())});
    EXPECT_EQ(report("t", {nic}), "=null");
}

TEST_F(DeviceReport, NothingSentWithoutTokenAddressOrTrustedHttpsBase) {
    EXPECT_EQ(report(" ", {nic}), "!Сессия истекла. Войдите снова.");
    EXPECT_EQ(adapter_reads, 0);  // no token: the address is not even read
    EXPECT_EQ(report("t", {HardwareAddress{}, HardwareAddress{}}), "=null");
    EXPECT_EQ(report("t", {}), "=null");
    const std::string untrusted[] = {
        fmt::format("http://quorvane.localhost:{}", site.port()),
        fmt::format("HTTP://quorvane.localhost:{}", site.port()),
        base("127.0.0.1", site.port()),
        base("other.localhost", site.port()),
    };
    for (const auto& b : untrusted) {
        use_bases({b, site_base()});
        EXPECT_EQ(report("t", {nic}), "=null") << b;
    }
    use_bases({site_base()});
    expect_nothing_sent();
}

}  // namespace
}  // namespace quorvane::lib
