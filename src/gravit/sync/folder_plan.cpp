#include "gravit/sync/folder_plan.hpp"

#include "gravit/sync/local_check.hpp"
#include "gravit/sync/local_scan.hpp"

namespace quorvane::gravit {

LsResult<FolderPlan> plan_folder_sync(const HashedDir& server, const std::filesystem::path& folder,
                                      const UpdateFilter& filter,
                                      const FolderPlanOptions& options) {
    // Sizes only: same-size files count as equal here, and the local check hashes the rest.
    HashedDir local = QV_TRY(scan_local_dir(folder, false));
    TreeDiff diff = diff_hashed_dirs(server, local, accept_by(filter));

    FolderPlan plan;
    plan.expected = flatten_files(options.verify_all ? server : diff.mismatch);
    drop_hidden_items(plan.expected);
    plan.fetch = plan.expected;
    if (options.pool)
        keep_invalid_items(plan.fetch, folder, *options.pool);
    else
        keep_invalid_items(plan.fetch, folder);
    plan.extra = removable_extra(std::move(diff.extra), server, options.orphans);
    add_download_leftovers(plan.extra, local, options.orphans);
    return plan;
}

}  // namespace quorvane::gravit
