#pragma once
// The installer download: streamed to the private temporary folder, continued with a range
// request when an earlier attempt (or an earlier start of the launcher) left part of the same
// release there, and verified by SHA-256 before anything may run it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "common/result.hpp"
#include "runtime/runtime.hpp"
#include "self_update/progress.hpp"

namespace quorvane::self_update {

// The files of one download in the temporary folder. Bytes arrive in `partial`; only a file
// whose digest was checked is renamed to `verified`, the one path an installer runs from.
struct InstallerPaths {
    std::filesystem::path partial;
    std::filesystem::path verified;
    std::filesystem::path meta;  // the download's identity: expected digest and address
};
InstallerPaths installer_paths(const std::filesystem::path& temp_dir);

struct DownloadClient {
    std::chrono::milliseconds connect_timeout{15000};
    // No data for this long while waiting for the head or the body ends the attempt.
    std::chrono::seconds read_timeout{60};
    std::shared_ptr<const std::string> extra_ca_pem;
};
// Fails with the client's own description (an unreadable extra CA file).
Result<DownloadClient, std::string> update_download_client();

// One attempt: GET `url` into `path`, with "Range" from the file's current size when it has
// one. Russian error texts of the attempt; progress through `progress`.
runtime::Task<Result<void, std::string>> download_installer_resumable(
    boost::asio::thread_pool& pool, DownloadClient client, std::string url,
    std::filesystem::path path, ProgressSink progress);

// SHA-256 of the file, 64 lower-case hexadecimal digits; none when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same on the pool for blocking work, with the Part's error texts.
runtime::Task<Result<std::string, std::string>> hash_installer_blocking(
    boost::asio::thread_pool& pool, std::filesystem::path path);

}  // namespace quorvane::self_update
