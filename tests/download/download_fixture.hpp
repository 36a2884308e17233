#pragma once
// Downloads against the fault-injecting file server over TLS on loopback.
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/digest.hpp"
#include "gravit/download/download_file.hpp"
#include "runtime/runtime.hpp"
#include "support/file_server_peer.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::gravit::testing {

// Bytes that differ from position to position, so a shifted or patched body never matches.
inline std::string pattern_bytes(std::size_t size, unsigned seed = 1) {
    std::string out(size, '\0');
    std::uint32_t x = 2463534242u ^ seed;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

inline std::string sha1_of(std::string_view bytes) {
    return digest_of(DigestKind::Sha1, bytes);
}

// Names in a folder, recursively, relative to it.
inline std::vector<std::string> names_under(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(std::filesystem::relative(e.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the tasks at the same time and waits for all their results.
template <class T>
std::vector<T> run_all(runtime::Runtime& rt, std::vector<runtime::Task<T>> tasks) {
    std::vector<std::future<T>> futures;
    for (auto& task : tasks) {
        futures.push_back(
            runtime::asio::co_spawn(rt.executor(), std::move(task), runtime::asio::use_future));
    }
    std::vector<T> results;
    for (auto& f : futures) results.push_back(f.get());
    return results;
}

class DownloadTest : public ::testing::Test {
public:
    DownloadTest() { std::filesystem::create_directories(served()); }

    std::filesystem::path served() const { return tmp.path() / "served"; }
    std::filesystem::path out() const { return tmp.path() / "out"; }

    // Puts a file into the served folder and returns its URL.
    std::string serve(const std::string& name, std::string_view body) {
        test::write_file(served() / name, body);
        return peer.url("/" + name);
    }

    DownloadClientPtr client(DownloadClientOptions options = {}) {
        auto built = download_http_client(rt.blocking_pool(), options);
        if (!built) throw std::runtime_error(built.error().text());
        return std::move(*built);
    }

    // Requests the server recorded so far for `path`.
    std::vector<nlohmann::json> requests_for(const std::string& path) {
        for (auto& r : peer.drain("request")) requests_.push_back(std::move(r));
        std::vector<nlohmann::json> found;
        for (const auto& r : requests_) {
            if (r.value("path", "") == path) found.push_back(r);
        }
        return found;
    }

    std::vector<nlohmann::json> requests_;
    test::TempDir tmp;
    test::FileServerPeer peer{tmp.path() / "served"};
    runtime::Runtime rt{2};
};

}  // namespace quorvane::gravit::testing
