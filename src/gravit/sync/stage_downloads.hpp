#pragma once
// The downloads of one sync stage: one download task per item, in list order, at most
// `stage_downloads` at a time, all counting into one byte total and one progress sink.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gravit/download/download_http_client.hpp"
#include "gravit/download/download_item.hpp"
#include "gravit/download/progress.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

struct StageDownloads {
    DownloadClientPtr client;
    std::shared_ptr<ProgressSink> sink;
    std::filesystem::path local;  // the synced folder
    std::string base;             // the download base, as update_base_url gives it
    std::string dir_name;         // the LaunchServer directory
    std::uint64_t total = 0;      // the bytes of every item, for the progress reports
};

// Every item into `local`, verified. A task waiting for its turn is only its item; its job is
// made when it starts. The first failing item in list order decides the result (see
// run_in_start_order); the last held-back progress report is sent before this returns.
runtime::Task<LsResult<void>> download_stage_items(StageDownloads stage,
                                                   std::vector<DownloadItem> items);

}  // namespace quorvane::gravit
