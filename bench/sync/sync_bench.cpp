// The program side of the sync benchmark (bench/sync/run.sh drives it):
//   generate --dir D --manifest M --files N --bytes B --seed S   a synthetic client folder
//   cold --manifest M --base URL --dest D    every file as a sync stage downloads it, 6 at a time
// Each operation prints "seconds=<s>" (the operation alone, as inside a running launcher) and
// cold also "rss_mb=<peak above the idle process>".
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/use_future.hpp>

#include "bench_common.hpp"
#include "common/digest.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/sync/stage_downloads.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::bench {

namespace {

using gravit::DownloadItem;

// A tree of plausible depth: most files a few folders down, under a handful of top folders.
std::string synthetic_path(std::mt19937_64& rng, std::size_t index) {
    static const char* tops[] = {"libraries", "mods",   "config", "resourcepacks",
                                 "natives",   "assets", "scripts"};
    static const char* parts[] = {"org", "com", "net",  "io",   "core",   "client", "common",
                                  "api", "lib", "data", "util", "render", "sound",  "model"};
    std::uniform_int_distribution<int> top(0, std::size(tops) - 1);
    std::uniform_int_distribution<int> part(0, std::size(parts) - 1);
    std::uniform_int_distribution<int> depth(0, 3);
    std::string path = tops[top(rng)];
    for (int d = depth(rng); d > 0; --d) path += std::string("/") + parts[part(rng)];
    return fmt::format("{}/file{:05}.bin", path, index);
}

int generate(const Args& args) {
    const std::filesystem::path dir = args.get("dir");
    const std::size_t files = std::stoull(args.get("files"));
    const std::uint64_t bytes = std::stoull(args.get("bytes"));
    std::mt19937_64 rng(std::stoull(args.get("seed")));

    // Log-normal sizes (many small files, a long tail of large ones), scaled to the total.
    std::lognormal_distribution<double> lognormal(0.0, 1.6);
    std::vector<double> raw(files);
    double sum = 0;
    for (auto& r : raw) sum += (r = lognormal(rng));
    constexpr std::uint64_t largest = 64ull << 20;

    std::filesystem::remove_all(dir);
    std::ofstream manifest(args.get("manifest"));
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 20);
    std::uint64_t x = rng() | 1;
    for (std::size_t i = 0; i < files; ++i) {
        std::uint64_t size = std::clamp<std::uint64_t>(
            static_cast<std::uint64_t>(raw[i] / sum * static_cast<double>(bytes)), 1, largest);
        std::string rel = synthetic_path(rng, i);
        auto path = dir / rel;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        Digest sha1(DigestKind::Sha1);
        for (std::uint64_t left = size; left > 0;) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            // xorshift: incompressible bytes, quickly.
            for (std::size_t k = 0; k + 8 <= n; k += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                std::memcpy(&buffer[k], &x, 8);
            }
            out.write(buffer.data(), static_cast<std::streamsize>(n));
            sha1.update(std::string_view(buffer.data(), n));
            left -= n;
        }
        manifest << rel << '\t' << size << '\t' << hex_lower(sha1.finish()) << '\n';
        total += size;
    }
    std::cout << fmt::format("files={} bytes={}\n", files, total);
    return 0;
}

int cold(const Args& args) {
    auto items = read_manifest(args.get("manifest"));
    const std::string base = args.get("base");
    const std::filesystem::path dest = args.get("dest");
    runtime::Runtime rt;
    std::uint64_t idle_kb = resident_kb();

    auto started = std::chrono::steady_clock::now();
    auto client = gravit::download_http_client(rt.blocking_pool());
    if (!client) {
        std::cerr << client.error().text() << "\n";
        return 1;
    }
    // Progress goes where a sync's goes, minus the page.
    auto sink = std::make_shared<gravit::ProgressSink>([](const DeployProgress&) {});
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.size;
    gravit::StageDownloads stage{.client = *client,
                                 .sink = sink,
                                 .local = dest,
                                 .base = gravit::update_base_url(base),
                                 .dir_name = "client",
                                 .total = total};
    auto result =
        runtime::asio::co_spawn(rt.executor(),
                                gravit::download_stage_items(std::move(stage), std::move(items)),
                                runtime::asio::use_future)
            .get();
    double seconds = seconds_since(started);
    if (!result) {
        std::cerr << result.error().text() << "\n";
        return 1;
    }
    std::uint64_t peak_kb = peak_resident_kb();
    std::cout << fmt::format("seconds={:.4f} rss_mb={:.1f}\n", seconds,
                             static_cast<double>(peak_kb - std::min(peak_kb, idle_kb)) / 1024.0);
    return 0;
}

}  // namespace

int run_command(const std::string& command, const Args& args) {
    if (command == "generate") return generate(args);
    if (command == "cold") return cold(args);
    return run_check_command(command, args);
}

}  // namespace quorvane::bench

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quorvane-bench-sync generate|cold|check|repair --key value...\n";
        return 2;
    }
    quorvane::bench::Args args(argc - 2, argv + 2);
    try {
        return quorvane::bench::run_command(argv[1], args);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
