#include "gravit/java_runtime/java_install.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/staged_file.hpp"
#include "common/text.hpp"
#include "gravit/download/download_file.hpp"
#include "gravit/download/download_http_client.hpp"
#include "gravit/download/http_get.hpp"
#include "gravit/download/make_folders.hpp"
#include "gravit/java_runtime/jre_layout.hpp"
#include "gravit/profile/java_version.hpp"
#include "net/url.hpp"
#include "platform/java_runtime_platform.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view archive_label = "jre-bundle.zip";

// Unpacks the archive inside the staging folder and puts the runtime it holds in place.
LsResult<void> unpack_and_install(const fs::path& staging, const fs::path& java_dir) {
    auto archive = staging / "bundle.zip";
    auto unpacked = staging / "unpacked";
    QV_TRY_VOID(extract_zip(archive, unpacked));
    std::error_code ec;
    fs::remove(archive, ec);
    auto root = QV_TRY(find_jre_root(unpacked));
    // A zip made without Unix modes brings every file without its run bits.
    platform::give_runtime_run_bits(root);
    return install_jre_tree(root, java_dir, staging);
}

void remove_tree(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Streams the body of a successful response into `archive`; the number of bytes.
runtime::Task<LsResult<std::uint64_t>> save_body(HttpGet& get, fs::path archive) {
    auto file = StagedFile::create(archive);
    if (!file) co_return fail(file_not_made(file.error(), archive));
    std::uint64_t count = 0;
    for (;;) {
        auto pieces = co_await get.next_pieces();
        if (!pieces) co_return fail(std::move(pieces).error());
        if (pieces->empty()) break;
        for (const auto& piece : *pieces) {
            auto written = file->write(piece);
            if (!written) co_return fail(LaunchServerError::io(written.error(), archive));
            count += piece.size();
        }
    }
    auto committed = file->commit();
    if (!committed) co_return fail(LaunchServerError::io(committed.error(), archive));
    co_return count;
}

}  // namespace

std::string jre_bundle_url(std::string_view web_base, std::string_view version) {
    return fmt::format("{}/{}/jre-bundle.zip", strip_trailing_slashes(web_base),
                       net::percent_encode(version));
}

std::string adoptium_jre_url(std::string_view adoptium_base, std::string_view version) {
    return fmt::format("{}/v3/binary/latest/{}/ga/{}/hotspot/normal/eclipse",
                       strip_trailing_slashes(adoptium_base), net::percent_encode(version),
                       platform::adoptium_platform);
}

void emit_java_progress(const JavaProgressFn& progress, std::string file, std::uint64_t current,
                        std::uint64_t total, std::uint64_t speed) {
    if (!progress) return;
    if (total == 0) total = 1;
    float percent = static_cast<float>(current) / static_cast<float>(total) * 100.0f;
    DeployProgress report{.phase = "update_java",
                          .file = std::move(file),
                          .current = current,
                          .total = total,
                          .speed_bps = speed,
                          .percent = std::min(percent, 100.0f)};
    try {
        progress(report);
    } catch (...) {
        // The event channel's failures never fail the install.
    }
}

runtime::Task<LsResult<void>> download_jre(JavaInstallEnv env, std::string address,
                                           fs::path java_dir) {
    auto client = download_http_client(*env.pool);
    if (!client) co_return fail(std::move(client).error());
    auto executor = co_await runtime::asio::this_coro::executor;
    HttpGet get(executor, **client, address);
    auto head = co_await get.head();
    if (!head) co_return fail(std::move(head).error());
    if (head->status < 200 || head->status > 299) {
        co_return fail(LaunchServerError::http(
            fmt::format("HTTP {} for {}", status_with_reason(head->status), address)));
    }

    auto staging = new_jre_staging_dir(java_dir);
    remove_tree(staging);
    auto made = make_folders(staging);
    if (!made) co_return made;
    auto archive = staging / "bundle.zip";
    auto received = co_await save_body(get, std::move(archive));
    if (!received) {
        remove_tree(staging);
        co_return fail(std::move(received).error());
    }
    emit_java_progress(env.progress, std::string(archive_label), *received,
                       head->content_length.value_or(0), 0);

    auto work = [staging, java_dir] {
        auto installed = unpack_and_install(staging, java_dir);
        // The staging folder never counts as an install, whole or not: it goes either way.
        remove_tree(staging);
        return installed;
    };
    auto installed = co_await runtime::run_blocking(*env.pool, std::move(work));
    co_return std::move(*installed);
}

runtime::Task<LsResult<void>> ensure_java(JavaInstallEnv env, std::string web_base,
                                          std::string version, fs::path java_dir) {
    if (auto plain = check_java_version(version); !plain) co_return plain;
    if (java_installed(java_dir)) co_return Ok{};
    auto made = make_folders(java_dir);
    if (!made) co_return made;

    // Named first: GCC 12 mishandles temporaries inside a co_await expression.
    auto bundle_url = jre_bundle_url(web_base, version);
    auto bundle = co_await download_jre(env, std::move(bundle_url), java_dir);
    if (bundle && java_installed(java_dir)) co_return Ok{};
    // Only a failure of the player's disk or folders outlives the next address.
    LaunchServerError first = bundle ? LaunchServerError() : std::move(bundle).error();

    auto adoptium_url = adoptium_jre_url(env.adoptium_base, version);
    auto adoptium = co_await download_jre(env, std::move(adoptium_url), java_dir);
    if (!adoptium) co_return fail(std::move(first).followed_by(std::move(adoptium).error()));
    if (java_installed(java_dir)) co_return Ok{};
    co_return fail(std::move(first).followed_by(LaunchServerError::launch(
        "Не удалось установить Java автоматически. Проверьте интернет и попробуйте снова.")));
}

}  // namespace quorvane::gravit
