#include "gravit/assets/ensure_assets.hpp"

#include <map>
#include <set>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/text.hpp"
#include "gravit/assets/asset_index.hpp"
#include "gravit/download/download_file.hpp"
#include "gravit/download/make_folders.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/sync/disk_check.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/profile_folders.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "gravit/sync/task_group.hpp"
#include "platform/files.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using runtime::Task;

namespace {

// An index is kept only when it reads as one: an error page served with 200 must not stand in
// for it, since a present index is never fetched again.
LsResult<void> require_asset_index(const fs::path& staged) {
    auto text = platform::read_whole_file(staged);
    if (!text) return fail(LaunchServerError::io(text.error()));
    auto index = parse_asset_index(*text);
    if (!index) return fail(LaunchServerError::http(index.error().text()));
    return Ok{};
}

Task<LsResult<void>> fetch_index(runtime::asio::thread_pool& pool, std::string url,
                                 fs::path index_file) {
    auto client = download_http_client(pool);
    if (!client) co_return fail(std::move(client).error());
    DownloadChecks checks{require_asset_index, std::nullopt};
    co_return co_await download_file(*client, std::move(url), std::move(index_file), 0,
                                     std::nullopt, {}, std::move(checks));
}

std::optional<std::string> fallback_url(const AssetSources& sources, const DownloadItem& item) {
    auto hash = asset_hash_from_path(item.path);
    if (!hash) return std::nullopt;
    const std::string_view trimmed = trim(*hash);
    if (trimmed.size() < 2) return std::nullopt;
    return fmt::format("{}/{}/{}", strip_trailing_slashes(sources.public_base),
                       trimmed.substr(0, 2), trimmed);
}

Task<LsResult<void>> fetch_objects(SyncEnv env, std::vector<DownloadItem> items,
                                   fs::path asset_folder, std::string object_base,
                                   std::string asset_dir, AssetSources sources) {
    AssetRun run;
    for (const auto& item : items) run.total += item.size;
    auto client = download_http_client(*env.pool);
    if (!client) co_return fail(std::move(client).error());
    run.client = std::move(*client);
    auto executor = co_await runtime::asio::this_coro::executor;
    run.semaphore = std::make_shared<runtime::Semaphore>(executor, asset_downloads);
    run.done = std::make_shared<std::atomic<std::uint64_t>>(0);
    run.sink = std::make_shared<ProgressSink>(env.emit_deploy_progress);

    // An object still missing may have left a cut-short download beside its place.
    std::set<TreePath> folders;
    for (const auto& item : items) {
        TreePath names = split_tree_path(item.path);
        if (!names.empty()) names.pop_back();
        folders.insert(std::move(names));
    }
    std::function<void()> tidying = [&folders, &asset_folder] {
        for (const auto& names : folders) remove_download_leftovers(asset_folder, names);
    };
    co_await runtime::run_blocking(*env.pool, std::move(tidying));

    // Entries sharing a hash name one file: it is fetched once, by the first entry's task.
    std::vector<AssetObjectJob> jobs;
    std::map<std::string, std::size_t> by_path;
    for (auto& item : items) {
        auto [it, first] = by_path.try_emplace(item.path, jobs.size());
        if (!first) {
            jobs[it->second].repeated_bytes += item.size;
            continue;
        }
        AssetObjectJob job;
        job.local = asset_folder / item.path;
        job.url = update_url(object_base, asset_dir, item.path);
        job.fallback_url = fallback_url(sources, item);
        job.item = std::move(item);
        jobs.push_back(std::move(job));
    }
    std::vector<Task<LsResult<void>>> tasks;
    tasks.reserve(jobs.size());
    for (auto& job : jobs) tasks.push_back(download_asset_object(std::move(job), run));
    auto fetched = co_await run_in_start_order(std::move(tasks));
    run.sink->flush();
    co_return fetched;
}

}  // namespace

AssetSources default_asset_sources() {
    return AssetSources{std::string(build::asset_base)};
}

Task<LsResult<void>> download_asset_object(AssetObjectJob job, AssetRun run) {
    auto permit = co_await run.semaphore->acquire();
    FileProgressReporter reporter;
    reporter.file = job.item.path;
    reporter.done = run.done;
    reporter.sink = run.sink;
    reporter.total = run.total;
    DownloadProgressFn progress = progress_callback(reporter);
    auto fetched = co_await download_file(run.client, job.url, job.local, job.item.size,
                                          job.item.digest, progress);
    if (!fetched && job.fallback_url) {
        std::error_code ec;
        fs::remove(job.local, ec);
        auto fallback = co_await download_file(run.client, *job.fallback_url, job.local,
                                               job.item.size, job.item.digest, progress);
        if (fallback) {
            fetched = Ok{};
        } else {
            fetched = fail(std::move(fetched).error().followed_by(std::move(fallback).error()));
        }
    }
    if (fetched && job.repeated_bytes > 0) {
        const std::uint64_t now = run.done->fetch_add(job.repeated_bytes) + job.repeated_bytes;
        run.sink->report(download_progress(job.item.path, now, run.total, 0));
    }
    co_return fetched;
}

Task<LsResult<void>> ensure_assets(SyncEnv env, std::string profile_uuid, ClientProfile profile,
                                   fs::path data_dir, bool skip_disk_check, AssetSources sources) {
    if (profile.assetDir.empty()) co_return Ok{};
    auto folders = profile_folders(profile, data_dir);
    if (!folders) co_return fail(std::move(folders).error());
    for (const char* sub : {"indexes", "objects"}) {
        auto made = make_folders(folders->assets / sub);
        if (!made) co_return made;
    }
    std::string http_url;
    {
        auto client = co_await env.gravit->lock();
        http_url = client->http_url;
    }

    if (!path_present(folders->asset_index_file)) {
        SyncStage stage{std::string(stage_assets), folders->asset_dir, folders->assets, true,
                        skip_disk_check};
        // The index may still come alone below; this sync's own failure is not the step's.
        auto synced =
            co_await sync_hdir(env, profile, data_dir, std::move(stage), std::move(profile_uuid));
        (void)synced;
    }
    const std::string base(strip_trailing_slashes(http_url));
    if (!path_present(folders->asset_index_file)) {
        const std::string indexes[] = {"indexes"};
        remove_download_leftovers(folders->assets, indexes);
        std::string url =
            fmt::format("{}/{}/indexes/{}.json", base, encode_path_segments(folders->asset_dir),
                        encode_path_segments(folders->asset_index));
        auto fetched = co_await fetch_index(*env.pool, std::move(url), folders->asset_index_file);
        if (!fetched) co_return fetched;
    }
    if (!path_present(folders->asset_index_file)) {
        co_return fail(LaunchServerError::launch(std::string(asset_index_missing_text)));
    }

    auto items = read_asset_index(folders->asset_index_file, folders->assets);
    if (!items) co_return fail(std::move(items).error());
    if (items->empty()) co_return Ok{};
    std::uint64_t total = 0;
    for (const auto& item : *items) total += item.size;
    auto room = check_disk_space(data_dir, total, skip_disk_check);
    if (!room) co_return room;

    std::string object_base = fmt::format("{}/{}/", base, folders->asset_dir);
    co_return co_await fetch_objects(env, std::move(*items), folders->assets,
                                     std::move(object_base), folders->asset_dir,
                                     std::move(sources));
}

}  // namespace quorvane::gravit
