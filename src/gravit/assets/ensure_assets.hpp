#pragma once
// The game's assets in the profile's asset folder: the index (synced from the LaunchServer, or
// fetched alone) and every object it names that is missing, four at a time, each from the
// LaunchServer first and from the public asset service second.
#include <filesystem>
#include <optional>
#include <string>

#include "gravit/download/download_http_client.hpp"
#include "gravit/download/download_item.hpp"
#include "gravit/download/progress.hpp"
#include "gravit/profile/client_profile.hpp"
#include "gravit/sync/sync_env.hpp"
#include "runtime/sync.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

inline constexpr std::string_view asset_index_missing_text =
    "Не удалось загрузить индекс ресурсов (assets). Проверьте соединение с сервером.";

// At most this many asset objects are fetched at the same time.
inline constexpr std::size_t asset_downloads = 4;

struct AssetSources {
    // The public asset service (https, no path); objects lie under "/<xx>/<hash>".
    std::string public_base;
};
// The build's public asset service.
AssetSources default_asset_sources();

runtime::Task<LsResult<void>> ensure_assets(SyncEnv env, std::string profile_uuid,
                                            ClientProfile profile, std::filesystem::path data_dir,
                                            bool skip_disk_check,
                                            AssetSources sources = default_asset_sources());

// What the object tasks of one run share.
struct AssetRun {
    DownloadClientPtr client;
    std::shared_ptr<runtime::Semaphore> semaphore;
    SharedCounter done;
    std::shared_ptr<ProgressSink> sink;
    std::uint64_t total = 0;
};

struct AssetObjectJob {
    DownloadItem item;
    std::filesystem::path local;
    std::string url;
    std::optional<std::string> fallback_url;
    // Further index entries naming the same object: counted as done once it is in place.
    std::uint64_t repeated_bytes = 0;
};

// One object: from the LaunchServer, and when that fails after its tries, from the fallback,
// whose failure is told after a failure of the player's disk or folders, never in its place.
runtime::Task<LsResult<void>> download_asset_object(AssetObjectJob job, AssetRun run);

}  // namespace quorvane::gravit
