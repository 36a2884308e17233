/*
 * Fetches one file of a folder sync, or counts it as fetched when the destination already matches.
 * The task takes its permit first, so the check, which may hash a whole file, is throttled just
 * like a download. Both outcomes share the job's byte counter and sink: a match adds to them
 * directly, a download gets them through its progress callback.
 */
#include "gravit/download/download_task.hpp"

#include "common/digest.hpp"
#include "gravit/download/download_file.hpp"

namespace quorvane::gravit {

namespace {

// Whether the destination already holds the item: a regular file of its size and, with a
// 20-byte digest, of its SHA-1. Any failure only means "download it".
runtime::Task<bool> already_in_place(const DownloadJob& job) {
    std::error_code ec;
    // A symlink is examined itself, not what it points to, so one at the destination is no regular
    // file and leads to a download.
    auto status = std::filesystem::symlink_status(job.destination, ec);
    if (ec || !std::filesystem::is_regular_file(status)) co_return false;
    auto size = std::filesystem::file_size(job.destination, ec);
    if (ec || size != job.size) co_return false;
    if (!job.digest || job.digest->size() != 20) co_return true;
    try {
        auto hashing = sha1_file_blocking(job.client->blocking_pool(), job.destination);
        auto sha1 = co_await std::move(hashing);
        co_return sha1&&* sha1 == *job.digest;
    } catch (...) {
        co_return false;
    }
}

}  // namespace

runtime::Task<Result<std::string, std::error_code>> sha1_file_blocking(
    runtime::asio::thread_pool& pool, std::filesystem::path path) {
    std::function<Result<std::string, std::error_code>()> hash = [path = std::move(path)] {
        return digest_file(DigestKind::Sha1, path);
    };
    auto digest = co_await runtime::run_blocking(pool, std::move(hash));
    co_return std::move(*digest);
}

runtime::Task<LsResult<void>> download_task(DownloadJob job) {
    auto permit = co_await job.semaphore->acquire();
    if (co_await already_in_place(job)) {
        // fetch_add returns the value before the addition, so with 300 bytes done and a 50-byte
        // file this reports 350, whatever other tasks add meanwhile.
        std::uint64_t now = job.done->fetch_add(job.size) + job.size;
        job.sink->report(download_progress(job.path, now, job.total, 0));
        co_return Ok{};
    }
    FileProgressReporter reporter{
        .file = job.path, .done = job.done, .sink = job.sink, .total = job.total};
    auto progress = progress_callback(std::move(reporter));
    auto download = download_file(job.client, job.url, job.destination, job.size, job.digest,
                                  std::move(progress));
    co_return co_await std::move(download);
}

}  // namespace quorvane::gravit
