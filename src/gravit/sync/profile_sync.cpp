// The stages of a profile, and the client's root jars.
#include "gravit/sync/profile_sync.hpp"

#include <fmt/format.h>

#include "common/safe_path.hpp"
#include "common/text.hpp"
#include "gravit/download/download_file.hpp"
#include "gravit/download/download_http_client.hpp"
#include "gravit/download/make_folders.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/gravit_log.hpp"
#include "gravit/sync/folder_overlap.hpp"
#include "gravit/sync/profile_folders.hpp"
#include "platform/java_runtime_platform.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using runtime::Task;

Task<LsResult<void>> sync_full_profile(SyncEnv env, ClientProfile profile, std::string profile_uuid,
                                       fs::path data_dir, bool verify_all, bool skip_disk_check,
                                       std::function<void()> client_synced) {
    auto folders = profile_folders(profile, data_dir);
    if (!folders) co_return fail(std::move(folders).error());
    std::vector<ClientProfile> published;
    {
        auto client = co_await env.gravit->lock();
        published = client->profiles;
    }
    auto apart = check_client_folder(profile, folders->dir_name, published, data_dir / "clients");
    if (!apart) co_return apart;

    SyncStage client{std::string(stage_client), folders->dir_name, folders->client, verify_all,
                     skip_disk_check};
    auto synced = co_await sync_hdir(env, profile, data_dir, std::move(client), profile_uuid);
    if (!synced) co_return synced;
    if (client_synced) client_synced();

    if (!folders->asset_dir.empty() && (verify_all || !path_present(folders->asset_index_file))) {
        SyncStage assets{std::string(stage_assets), folders->asset_dir, folders->assets, verify_all,
                         skip_disk_check};
        auto assets_synced =
            co_await sync_hdir(env, profile, data_dir, std::move(assets), profile_uuid);
        if (!assets_synced) co_return assets_synced;
    }

    if (!folders->java_version.empty() && verify_all &&
        !platform::is_executable_file(folders->java_executable)) {
        // The runtime is installed by its own step when the server does not serve it.
        SyncStage java{std::string(stage_java), folders->java_version, folders->java, true,
                       skip_disk_check};
        auto java_synced =
            co_await sync_hdir(env, profile, data_dir, std::move(java), std::move(profile_uuid));
        // The sync creates plain files; only a runtime that came whole may run.
        if (java_synced) platform::give_runtime_run_bits(folders->java);
    }
    co_return Ok{};
}

namespace {

// A jar must be a zip archive: an error page served with 200 is never kept.
DownloadChecks root_jar_checks() {
    return {require_zip_signature, std::nullopt};
}

std::string root_jar_url(std::string_view base, std::string_view dir_name, std::string_view name) {
    return fmt::format("{}/{}/{}", base, encode_path_segments(dir_name), name);
}

}  // namespace

RootJarDownloads start_root_jar_downloads(runtime::asio::any_io_executor executor,
                                          runtime::asio::thread_pool& pool,
                                          std::string_view http_base, std::string_view dir_name,
                                          const fs::path& client_dir,
                                          std::shared_ptr<StagingFolder> staging) {
    RootJarDownloads started;
    if (!staging || !is_safe_relative_path(dir_name)) return started;
    auto client = download_http_client(pool);
    if (!client) return started;
    const std::string_view base = strip_trailing_slashes(http_base);
    for (std::string_view name : root_jar_names) {
        if (path_present(client_dir / name)) continue;
        started.emplace(name,
                        EarlyDownload::start(executor, *client, root_jar_url(base, dir_name, name),
                                             staging, std::string(name), root_jar_checks()));
    }
    return started;
}

Task<LsResult<void>> ensure_root_jars(runtime::asio::thread_pool& pool, std::string http_base,
                                      std::string dir_name, fs::path client_dir,
                                      RootJarDownloads early) {
    if (!is_safe_relative_path(dir_name)) {
        co_return fail(LaunchServerError::websocket(
            fmt::format("Profile directory \"{}\" is not a safe relative folder name", dir_name)));
    }
    auto client = download_http_client(pool);
    if (!client) co_return fail(std::move(client).error());
    const std::string base(strip_trailing_slashes(http_base));
    auto made = make_folders(client_dir);
    if (!made) co_return made;
    for (std::string_view name : root_jar_names) {
        fs::path target = client_dir / name;
        if (path_present(target)) continue;
        LsResult<void> fetched;
        if (auto started = early.find(name); started != early.end()) {
            // Fetched ahead: the outcome is the same, only the waiting is over sooner.
            fetched = co_await started->second->outcome();
            if (fetched) fetched = move_into_place(started->second->file(), target);
        } else {
            std::string url = root_jar_url(base, dir_name, name);
            DownloadChecks checks = root_jar_checks();
            auto download = download_file(*client, std::move(url), std::move(target), 0,
                                          std::nullopt, {}, std::move(checks));
            fetched = co_await std::move(download);
        }
        if (!fetched) {
            gravit_log(
                fmt::format("ensure_root_jars: skipping {} ({})", name, fetched.error().text()));
        }
    }
    co_return Ok{};
}

}  // namespace quorvane::gravit
