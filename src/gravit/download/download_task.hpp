#pragma once
// The task that fetches one file of a folder sync: it waits for a place among the sync's
// concurrent downloads, skips a file already in place, and otherwise downloads and verifies it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/result.hpp"
#include "gravit/download/download_http_client.hpp"
#include "gravit/download/progress.hpp"
#include "runtime/sync.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

struct DownloadJob {
    std::filesystem::path destination;  // the synced folder joined with `path`
    std::string path;                   // the item's path, as named in progress reports
    std::string url;
    std::optional<std::string> digest;
    std::shared_ptr<runtime::Semaphore> semaphore;
    SharedCounter done;
    std::shared_ptr<ProgressSink> sink;
    DownloadClientPtr client;
    std::uint64_t size = 0;
    std::uint64_t total = 0;
};

// Holds one permit of the job's semaphore for all its file work. A destination of the item's
// size (and SHA-1, when the item has a 20-byte digest) counts as done without a request.
runtime::Task<LsResult<void>> download_task(DownloadJob job);

// The whole-file SHA-1 on the blocking pool.
runtime::Task<Result<std::string, std::error_code>> sha1_file_blocking(
    runtime::asio::thread_pool& pool, std::filesystem::path path);

}  // namespace quorvane::gravit
