#pragma once
// The local half of one folder's sync, without the LaunchServer: compare the folder with the
// server's tree under a filter, keep the candidates whose local copy does not match, and list
// what the server does not have. Also what the benchmarks time as "check" (sizes only) and
// "repair" (every file hashed).
#include <cstddef>
#include <filesystem>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "gravit/download/download_item.hpp"
#include "gravit/sync/hashed_dir.hpp"
#include "gravit/sync/orphans.hpp"
#include "gravit/sync/update_filter.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

struct FolderPlanOptions {
    // Every file of the server's tree is a candidate (repair), not only the ones that differ.
    bool verify_all = false;
    // Which of the local entries the server lacks may go (see removable_extra).
    OrphanRule orphans = OrphanRule::every_extra;
    // Candidates are checked in parallel here; none checks them one by one.
    boost::asio::thread_pool* pool = nullptr;
};

struct FolderPlan {
    // Files to download, in the order of the server's tree.
    std::vector<DownloadItem> fetch;
    // The candidates before the local check (hidden ones left out): the server's files that
    // must be in place, as regular files, when the stage ends.
    std::vector<DownloadItem> expected;
    // Local entries to remove once the downloads are done, with what interrupted downloads
    // left behind.
    HashedDir extra;
};

LsResult<FolderPlan> plan_folder_sync(const HashedDir& server, const std::filesystem::path& folder,
                                      const UpdateFilter& filter, const FolderPlanOptions& options);

}  // namespace quorvane::gravit
