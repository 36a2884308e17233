#pragma once
// A data directory with a config.json naming the stand-in site API bases and the test CA trusted
// besides the system store (SiteConfigTest); SiteApiTest adds two stand-in DNS-over-HTTPS
// resolvers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_http/settings.hpp"
#include "config/data_dir.hpp"
#include "runtime/runtime.hpp"
#include "support/peer_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

// Hands the task's result (or exception) to `done`. A coroutine function, not a capturing
// lambda: the closure of a lambda coroutine would die before the task it awaits.
template <class T>
runtime::Task<void> deliver(runtime::Task<T> task, std::promise<T>* done) {
    try {
        done->set_value(co_await std::move(task));
    } catch (...) {
        done->set_exception(std::current_exception());
    }
}

// Runs a task on the runtime and waits for its result on the test thread.
template <class T>
T run_task(runtime::Runtime& rt, runtime::Task<T> task) {
    std::promise<T> done;
    auto result = done.get_future();
    rt.spawn(deliver(std::move(task), &done));
    return result.get();
}

// A loopback port that refuses connections: bound for a moment, then released.
inline int refused_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// True when something on loopback accepts connections on `port`.
inline bool loopback_listens(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class SiteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", appdata.path().c_str(), 1);
        ::setenv("QUORVANE_EXTRA_CA_FILE", (test_ca_dir() / "ca.pem").c_str(), 1);
        std::filesystem::create_directories(config::launcher_data_dir());
    }
    void TearDown() override {
        ::unsetenv("LOCALAPPDATA");
        ::unsetenv("QUORVANE_EXTRA_CA_FILE");
    }

    // Writes config.json with these bases (the first is auth_api_url).
    void use_bases(const std::vector<std::string>& bases) {
        nlohmann::json config = {{"ram_gb", 4}, {"auth_api_url", bases.at(0)}};
        config["auth_api_fallback_urls"] = std::vector<std::string>(bases.begin() + 1, bases.end());
        write_file(config::launcher_data_dir() / "config.json", config.dump(2));
    }

    // Sends a control command and waits until the peer has taken it.
    static void control(PeerProcess& peer, const nlohmann::json& command) {
        peer.send(command);
        auto reply = peer.next_line();
        ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
    }

    static std::string base(const std::string& host, int port) {
        return fmt::format("https://{}:{}", host, port);
    }

    TempDir appdata;
    runtime::Runtime rt{2};
};

class SiteApiTest : public SiteConfigTest {
protected:
    void SetUp() override {
        // The built-in fallback bases use the default port; the cases expect them refused.
        if (loopback_listens(443)) GTEST_SKIP() << "something listens on loopback port 443";
        SiteConfigTest::SetUp();
        ::setenv("QUORVANE_DOH_RESOLVERS",
                 fmt::format("https://127.0.0.1:{}/dns-query;https://127.0.0.1:{}/resolve",
                             cloudflare.port(), google.port())
                     .c_str(),
                 1);
    }
    void TearDown() override {
        SiteConfigTest::TearDown();
        ::unsetenv("QUORVANE_DOH_RESOLVERS");
    }

    // The items of the two built-in fallback bases that the configuration always appends, when
    // nothing listens on port 443 and the resolvers know neither host.
    static std::string default_tail() {
        return ",https://api.quorvane.localhost:connect,"
               "https://quorvane-api.workers.localhost:connect";
    }

    // Short limits so that the time-out cases take about a second.
    auth_http::AuthHttpSettings fast() const {
        auth_http::AuthHttpSettings s;
        s.connect_timeout = std::chrono::milliseconds(1000);
        s.total_timeout = std::chrono::milliseconds(1500);
        s.doh_timeout = std::chrono::milliseconds(1500);
        s.doh_resolvers = {fmt::format("https://127.0.0.1:{}/dns-query", cloudflare.port()),
                           fmt::format("https://127.0.0.1:{}/resolve", google.port())};
        return s;
    }

    PeerProcess cloudflare{"doh/server.mjs"};
    PeerProcess google{"doh/server.mjs"};
};

}  // namespace quorvane::test
