#pragma once
// Bringing a profile's folders on disk in line with the LaunchServer: each folder (a "stage")
// is listed by the server with an "update" request, compared with the local folder under the
// profile's update filter, fetched six files at a time and cleaned of what the server lacks.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "gravit/download/early_download.hpp"
#include "gravit/profile/client_profile.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/sync_env.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

inline constexpr std::string_view stage_client = "update_client";
inline constexpr std::string_view stage_assets = "update_assets";
inline constexpr std::string_view stage_java = "update_java";
inline constexpr std::string_view no_hdir_text = "No hdir in update response";

// At most this many files of one stage are downloaded at the same time.
inline constexpr std::size_t stage_downloads = 6;

struct SyncStage {
    std::string name;      // one of the stage names; also the phase of its progress events
    std::string dir_name;  // the LaunchServer directory
    std::filesystem::path local;
    bool verify_all = false;  // check every file of the server's tree (repair)
    bool skip_disk_check = false;
};

// The server's tree of one directory and the base its files are fetched from.
struct UpdateListing {
    HashedDir tree;
    std::string base;
};

// Under the client-state lock: signs in, selects the profile, signs in again and asks for the
// directory's tree.
runtime::Task<LsResult<UpdateListing>> request_update(std::shared_ptr<GravitLock> gravit,
                                                      std::string profile_uuid,
                                                      std::string dir_name);

// One stage: "<stage>" at 0 %, the downloads, "<stage>_done" at 100 % (none when it fails).
// `data_dir` is only asked for its free space.
runtime::Task<LsResult<void>> sync_hdir(SyncEnv env, ClientProfile profile,
                                        std::filesystem::path data_dir, SyncStage stage,
                                        std::string profile_uuid);

// The client folder always; the asset folder when its index is missing or in a repair; the
// Java runtime folder in a repair when its executable is missing (its failure is dropped).
// `client_synced` is called once the client folder is in line, before the other folders.
runtime::Task<LsResult<void>> sync_full_profile(SyncEnv env, ClientProfile profile,
                                                std::string profile_uuid,
                                                std::filesystem::path data_dir, bool verify_all,
                                                bool skip_disk_check,
                                                std::function<void()> client_synced = {});

inline constexpr std::string_view root_jar_names[] = {"minecraft.jar", "forge.jar"};

// Root jar downloads started ahead of their step, by jar name.
using RootJarDownloads = std::map<std::string, std::shared_ptr<EarlyDownload>, std::less<>>;

// Starts, into `staging`, the download of each root jar that `client_dir` lacks now. Meant for
// the moment the client folder's sync has ended, so that a jar the sync brings is never fetched
// here. Starts nothing when the step itself would fail before fetching.
RootJarDownloads start_root_jar_downloads(runtime::asio::any_io_executor executor,
                                          runtime::asio::thread_pool& pool,
                                          std::string_view http_base, std::string_view dir_name,
                                          const std::filesystem::path& client_dir,
                                          std::shared_ptr<StagingFolder> staging);

// "minecraft.jar" and "forge.jar" in the client folder, each fetched when missing (taken from
// `early` when its download was started there). A jar that cannot be fetched is reported on
// stderr and skipped.
runtime::Task<LsResult<void>> ensure_root_jars(runtime::asio::thread_pool& pool,
                                               std::string http_base, std::string dir_name,
                                               std::filesystem::path client_dir,
                                               RootJarDownloads early = {});

}  // namespace quorvane::gravit
