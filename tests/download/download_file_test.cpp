#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "download_fixture.hpp"
#include "gravit/download/http_get.hpp"
#include "net/curl_setup.hpp"
#include "net/trust_store.hpp"
#include "support/launchserver_peer.hpp"
#include "support/proxy_peer.hpp"

namespace quorvane::gravit::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::size_t body_size = 300 * 1024;

enum class Check { Digest, Size, ShortDigest };

struct FaultCase {
    const char* name;
    nlohmann::json faults;  // in order, for this case's path
    Check check;
    int requests;
    // Empty: success. "{url}" and "{dest}" stand for the case's URL and destination.
    std::string error;
    bool prefix_only = false;
    bool previous_file = false;  // a file is in place before; a failure must leave it
};

std::string fill(std::string text, const std::string& url, const std::string& dest) {
    for (auto [key, value] : {std::pair{"{url}", url}, std::pair{"{dest}", dest}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
            text.replace(at, std::string_view(key).size(), value);
        }
    }
    return text;
}

// Every case runs at the same time, so the retries' waits are paid once.
TEST_F(DownloadTest, FaultsEndInTheRightOutcomeAndNeverLeaveAHalfFile) {
    const std::string n = std::to_string(body_size);
    const std::vector<FaultCase> cases = {
        {"clean", nlohmann::json::array(), Check::Digest, 1, ""},
        {"404-then-ok",
         {{{"kind", "status"}, {"status", 404}, {"times", 3}}},
         Check::Digest,
         4,
         ""},
        {"404-always",
         {{{"kind", "status"}, {"status", 404}}},
         Check::Digest,
         4,
         "HTTP: HTTP 404 Not Found for {url}",
         false,
         true},
        {"503-storm",
         {{{"kind", "status"}, {"status", 503}, {"times", 6}}},
         Check::Size,
         4,
         "HTTP: HTTP 503 Service Unavailable for {url}"},
        {"drop-once", {{{"kind", "drop"}, {"times", 1}}}, Check::Digest, 2, ""},
        {"drop-always",
         {{{"kind", "drop"}, {"after", 1000}}},
         Check::Digest,
         4,
         "HTTP: error reading response body: ",
         true,
         true},
        {"short-twice", {{{"kind", "short"}, {"times", 2}}}, Check::Size, 3, ""},
        {"wrong-digest",
         {{{"kind", "wrong"}}},
         Check::Digest,
         4,
         "Hash mismatch: {dest}",
         false,
         true},
        {"wrong-size",
         {{{"kind", "wrong"}, {"body", "abc"}}},
         Check::Size,
         4,
         "HTTP: size mismatch for {dest} (got 3, expected " + n + ")"},
        {"longer-digest", {{{"kind", "long"}}}, Check::Digest, 4, "Hash mismatch: {dest}"},
        {"longer-size",
         {{{"kind", "long"}, {"extra", 16}}},
         Check::Size,
         4,
         "HTTP: size mismatch for {dest} (got " + std::to_string(body_size + 16) + ", expected " +
             n + ")"},
        // Bytes past the announced length are not part of the body.
        {"overrun", {{{"kind", "long"}, {"announce", "file"}}}, Check::Digest, 1, ""},
        // A digest that is not 20 bytes long is not used: the size alone is checked.
        {"short-digest", {{{"kind", "wrong"}}}, Check::ShortDigest, 1, ""},
        {"stall-once", {{{"kind", "stall"}, {"after", 5000}, {"times", 1}}}, Check::Digest, 2, ""},
    };
    const std::string body = pattern_bytes(body_size);
    const std::string previous = "previous good file";
    auto c = client({.read_timeout = 2s});
    std::vector<runtime::Task<LsResult<void>>> tasks;
    for (const auto& fc : cases) {
        std::string url = serve(std::string(fc.name) + ".bin", body);
        for (auto f : fc.faults) {
            f["path"] = std::string("/") + fc.name + ".bin";
            peer.fault(f);
        }
        auto dest = out() / (std::string(fc.name) + ".bin");
        if (fc.previous_file) test::write_file(dest, previous);
        std::optional<std::string> digest;
        if (fc.check == Check::Digest) digest = sha1_of(body);
        if (fc.check == Check::ShortDigest) digest = sha1_of(body).substr(0, 16);
        tasks.push_back(download_file(c, url, dest, body.size(), digest));
    }
    auto results = run_all(rt, std::move(tasks));

    std::vector<std::string> expected_names;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& fc = cases[i];
        SCOPED_TRACE(fc.name);
        std::string url = peer.url(std::string("/") + fc.name + ".bin");
        auto dest = out() / (std::string(fc.name) + ".bin");
        EXPECT_EQ(requests_for(std::string("/") + fc.name + ".bin").size(),
                  static_cast<std::size_t>(fc.requests));
        if (fc.error.empty()) {
            ASSERT_TRUE(results[i]) << results[i].error().text();
            if (fc.check != Check::ShortDigest) {
                EXPECT_TRUE(test::read_file(dest) == body);
            }
        } else {
            ASSERT_FALSE(results[i]);
            std::string want = fill(fc.error, url, dest.string());
            if (fc.prefix_only)
                EXPECT_THAT(results[i].error().text(), StartsWith(want));
            else
                EXPECT_EQ(results[i].error().text(), want);
            if (fc.previous_file)
                EXPECT_EQ(test::read_file(dest), previous);
            else
                EXPECT_FALSE(std::filesystem::exists(dest));
        }
        if (fc.error.empty() || fc.previous_file)
            expected_names.push_back(dest.filename().string());
    }
    // No temporary file stays behind, after success or failure.
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names_under(out()), expected_names);
}

// Through an https proxy the file server's head decides, never the tunnel's "200 Connection
// established": a request on a new tunnel sees the server's status and length, and a file
// arrives whole.
TEST_F(DownloadTest, ThroughAProxyTheServersHeadDecides) {
    test::ProxyPeer proxy;
    const std::string body = pattern_bytes(1000);
    const auto url = serve("p.bin", body);
    const auto missing_url = serve("m.bin", body);
    peer.fault({{"path", "/m.bin"}, {"kind", "status"}, {"status", 404}});
    struct Head {
        static runtime::Task<LsResult<ResponseHead>> of(DownloadClientPtr c, std::string url) {
            auto ex = co_await runtime::asio::this_coro::executor;
            HttpGet get(ex, *c, url);
            co_return co_await get.head();
        }
    };
    // A client of its own for each request: its pool holds no tunnel yet.
    auto found = test::run(rt, Head::of(client(), url));
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(found->status, 200);
    EXPECT_EQ(found->content_length, body.size());
    auto missing = test::run(rt, Head::of(client(), missing_url));
    ASSERT_TRUE(missing) << missing.error().text();
    EXPECT_EQ(missing->status, 404);
    auto got =
        test::run(rt, download_file(client(), url, out() / "p.bin", body.size(), sha1_of(body)));
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_TRUE(test::read_file(out() / "p.bin") == body);
    EXPECT_EQ(proxy.tunnels().size(), 3u);
}

TEST_F(DownloadTest, RetriesWaitHalfASecondMoreEachTime) {
    std::string body = pattern_bytes(1000);
    auto url = serve("w.bin", body);
    peer.fault({{"path", "/w.bin"}, {"kind", "status"}, {"status", 404}, {"times", 3}});
    auto result =
        test::run(rt, download_file(client(), url, out() / "w.bin", body.size(), sha1_of(body)));
    ASSERT_TRUE(result) << result.error().text();
    auto requests = requests_for("/w.bin");
    ASSERT_EQ(requests.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        auto gap = requests[i]["t"].get<long>() - requests[i - 1]["t"].get<long>();
        EXPECT_GE(gap, 500 * i - 5) << "before attempt " << i + 1;
    }
}

TEST_F(DownloadTest, EdgeCasesOfSizeDigestAndFolders) {
    auto c = client();
    // Unknown size, no digest: an empty body makes an empty file.
    auto empty_url = serve("empty.bin", "");
    auto empty =
        test::run(rt, download_file(c, empty_url, out() / "sub/empty.bin", 0, std::nullopt));
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(std::filesystem::file_size(out() / "sub/empty.bin"), 0u);

    // A destination whose folder cannot be made fails at once, without a request.
    test::write_file(out() / "blocker", "a file where a folder should be");
    auto url = serve("x.bin", "xyz");
    auto blocked = test::run(rt, download_file(c, url, out() / "blocker/x.bin", 3, std::nullopt));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind(), LaunchServerError::Kind::Io);
    EXPECT_EQ(blocked.error().text_within(out()), "IO: " + os_error_text(ENOTDIR) + ": blocker");
    EXPECT_TRUE(requests_for("/x.bin").empty());

    // Nobody listening: the client's own text, after four attempts.
    auto refused = test::refused_url();
    refused.replace(0, 3, "https");
    refused.resize(refused.size() - 4);
    auto no_server = test::run(rt, download_file(c, refused + "/f", out() / "f", 0, std::nullopt));
    ASSERT_FALSE(no_server);
    EXPECT_THAT(no_server.error().text(),
                StartsWith("HTTP: error sending request for url (" + refused + "/f): "));
}

TEST_F(DownloadTest, AValidatorDecidesBeforeTheFileIsKept) {
    auto c = client();
    std::string jar = "PK\x03\x04" + pattern_bytes(100);
    auto jar_url = serve("good.jar", jar);
    auto page_url = serve("bad.jar", "<html>maintenance</html>");
    test::write_file(out() / "bad.jar", "PK old jar");

    DownloadChecks zip{.validate = require_zip_signature};
    auto good =
        test::run(rt, download_file(c, jar_url, out() / "good.jar", 0, std::nullopt, {}, zip));
    ASSERT_TRUE(good) << good.error().text();
    EXPECT_EQ(test::read_file(out() / "good.jar"), jar);

    auto bad =
        test::run(rt, download_file(c, page_url, out() / "bad.jar", 0, std::nullopt, {}, zip));
    ASSERT_FALSE(bad);
    EXPECT_THAT(bad.error().text(), HasSubstr("not a zip archive"));
    EXPECT_EQ(requests_for("/bad.jar").size(), 4u);
    EXPECT_EQ(test::read_file(out() / "bad.jar"), "PK old jar");
    EXPECT_EQ(names_under(out()), (std::vector<std::string>{"bad.jar", "good.jar"}));
}

// Every client verifies against the process's one trust store, built once per set of extra
// authorities: the stand-in's certificate passes while its CA is trusted and fails, with
// verification still on, once it is not.
TEST_F(DownloadTest, TrustComesFromTheOneSharedStore) {
    auto pem = net::load_extra_authorities();
    ASSERT_TRUE(pem) << pem.error();
    ASSERT_FALSE((*pem)->empty());
    X509_STORE* trusted = net::shared_trust_store(**pem);
    ASSERT_NE(trusted, nullptr);
    EXPECT_EQ(net::shared_trust_store(**pem), trusted) << "built once";
    X509_STORE* system_only = net::shared_trust_store("");
    ASSERT_NE(system_only, nullptr);
    EXPECT_NE(system_only, trusted);

    auto url = serve("t.bin", "trusted");
    for (int i = 0; i < 2; ++i) {
        auto fetched =
            test::run(rt, download_file(client(), url, out() / "t.bin", 7, std::nullopt));
        ASSERT_TRUE(fetched) << fetched.error().text();
        EXPECT_EQ(test::read_file(out() / "t.bin"), "trusted");
    }

    const std::string ca = std::getenv("QUORVANE_EXTRA_CA_FILE");
    ::unsetenv("QUORVANE_EXTRA_CA_FILE");
    auto untrusted_client = client();
    ::setenv("QUORVANE_EXTRA_CA_FILE", ca.c_str(), 1);
    auto refused =
        test::run(rt, download_file(untrusted_client, url, out() / "u.bin", 0, std::nullopt));
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().text(), HasSubstr("certificate"));
    EXPECT_FALSE(std::filesystem::exists(out() / "u.bin"));
}

TEST_F(DownloadTest, BodiesAboveTheirCapAreRefused) {
    auto c = client();
    std::string body = pattern_bytes(5000);
    auto url = serve("big.bin", body);
    DownloadChecks capped{.max_bytes = 4999};
    auto refused =
        test::run(rt, download_file(c, url, out() / "big.bin", 0, std::nullopt, {}, capped));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "HTTP: error reading response body: the body is larger than 4999 bytes");
    EXPECT_FALSE(std::filesystem::exists(out() / "big.bin"));

    DownloadChecks fits{.max_bytes = 5000};
    auto taken = test::run(rt, download_file(c, url, out() / "big.bin", 0, std::nullopt, {}, fits));
    ASSERT_TRUE(taken) << taken.error().text();

    // Whole bodies read into memory obey the same cap.
    struct Read {
        static runtime::Task<LsResult<std::string>> whole(DownloadClientPtr c, std::string url,
                                                          std::uint64_t cap) {
            auto ex = co_await runtime::asio::this_coro::executor;
            HttpGet get(ex, *c, url);
            auto head = co_await get.head();
            if (!head) co_return fail(std::move(head).error());
            co_return co_await read_body(get, *head, cap);
        }
    };
    auto small = test::run(rt, Read::whole(c, url, 100));
    ASSERT_FALSE(small);
    EXPECT_THAT(small.error().text(), HasSubstr("larger than 100 bytes"));
    auto whole = test::run(rt, Read::whole(c, url, 5000));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == body);
}

// A reader slower than the link holds the transfer back: what it finds at one look stays near
// the client's limit of unread bytes, and no byte is lost or moved on the way.
TEST_F(DownloadTest, ASlowReaderHoldsTheTransferBackAndLosesNoByte) {
    struct Read {
        std::string body;
        std::size_t largest_look = 0;

        static runtime::Task<LsResult<Read>> slowly(DownloadClientPtr c, std::string url) {
            auto ex = co_await runtime::asio::this_coro::executor;
            HttpGet get(ex, *c, url);
            auto head = co_await get.head();
            if (!head) co_return fail(std::move(head).error());
            Read read;
            for (;;) {
                auto pieces = co_await get.next_pieces();
                if (!pieces) co_return fail(std::move(pieces).error());
                if (pieces->empty()) co_return read;
                std::size_t look = 0;
                for (const auto& piece : *pieces) {
                    read.body += piece.view();
                    look += piece.size();
                }
                read.largest_look = std::max(read.largest_look, look);
                co_await runtime::sleep_for(20ms);
            }
        }
    };
    const std::string body = pattern_bytes(6 << 20);
    auto read = test::run(rt, Read::slowly(client(), serve("big.bin", body)));
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_TRUE(read->body == body);
    EXPECT_LT(read->largest_look, std::size_t{2} << 20);
}

TEST_F(DownloadTest, ProgressCountsEveryPieceOfTheAttempt) {
    std::string body = pattern_bytes(64 * 1024);
    auto url = serve("p.bin", body);
    peer.fault({{"path", "/p.bin"}, {"kind", "slow"}, {"chunk", 8192}, {"tick_ms", 5}});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    DownloadProgressFn progress = [&](std::uint64_t received, std::uint64_t length, std::uint64_t) {
        calls.emplace_back(received, length);
    };
    auto result =
        test::run(rt, download_file(client(), url, out() / "p.bin", 0, std::nullopt, progress));
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    EXPECT_EQ(calls.back().first, body.size());
    EXPECT_EQ(calls.back().second, body.size());  // the declared length
}

// The phrases are the registry's; a code without one stays a bare number in a download's error.
TEST(DownloadStatus, ACodeWithItsRegisteredPhrase) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {404, "404 Not Found"},
        {425, "425 Too Early"},
        {511, "511 Network Authentication Required"},
        {599, "599"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(status_with_reason(status), text);
}

}  // namespace
}  // namespace quorvane::gravit::testing
