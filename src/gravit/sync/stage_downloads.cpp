#include "gravit/sync/stage_downloads.hpp"

#include <atomic>

#include "gravit/download/download_task.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "gravit/sync/task_group.hpp"
#include "runtime/sync.hpp"

namespace quorvane::gravit {

runtime::Task<LsResult<void>> download_stage_items(StageDownloads stage,
                                                   std::vector<DownloadItem> items) {
    auto executor = co_await runtime::asio::this_coro::executor;
    auto semaphore = std::make_shared<runtime::Semaphore>(executor, stage_downloads);
    auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
    // The maker owns what it reads: the lanes may call it after this frame is gone.
    auto shared_items = std::make_shared<std::vector<DownloadItem>>(std::move(items));
    TaskMaker make = [stage, shared_items, semaphore, done](std::size_t index) {
        DownloadItem& item = (*shared_items)[index];
        DownloadJob job;
        job.destination = stage.local / item.path;
        job.url = update_url(stage.base, stage.dir_name, item.path);
        job.path = std::move(item.path);
        job.digest = std::move(item.digest);
        job.semaphore = semaphore;
        job.done = done;
        job.sink = stage.sink;
        job.client = stage.client;
        job.size = item.size;
        job.total = stage.total;
        return download_task(std::move(job));
    };
    const std::size_t count = shared_items->size();
    auto fetched = co_await run_in_start_order(count, stage_downloads, std::move(make));
    stage.sink->flush();
    co_return fetched;
}

}  // namespace quorvane::gravit
