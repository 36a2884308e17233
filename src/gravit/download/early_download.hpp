#pragma once
// A download started before the step that uses it, so that its waits (a file the web base does
// not publish is asked for four times) pass while other steps run. The body goes to a staging
// folder of its own, never to where the step would put it: the step takes the outcome when it
// comes to it and decides then, as it would without the head start, what becomes of the file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gravit/download/download_file.hpp"
#include "runtime/runtime.hpp"
#include "runtime/sync.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// A folder for one run's early downloads, removed with whatever is left in it once the run and
// every download writing there have let go of it.
class StagingFolder {
public:
    // ".deploy-staging-<pid>-<n>" in `parent`; none when it cannot be made.
    static std::shared_ptr<StagingFolder> create(const std::filesystem::path& parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

inline constexpr std::string_view staging_folder_prefix = ".deploy-staging-";

class EarlyDownload {
public:
    // Starts `download_file` of `url` into `<staging>/<name>` now, with no expected size or
    // digest, no progress and `checks`, on `executor`.
    static std::shared_ptr<EarlyDownload> start(runtime::asio::any_io_executor executor,
                                                DownloadClientPtr client, std::string url,
                                                std::shared_ptr<StagingFolder> staging,
                                                std::string name, DownloadChecks checks);

    // Waits for the download to end, all its tries included, and gives its result; after a
    // success the body is the file `file()`. Awaited once.
    runtime::Task<LsResult<void>> outcome();
    const std::filesystem::path& file() const { return file_; }

private:
    EarlyDownload(std::filesystem::path file, std::shared_ptr<StagingFolder> staging,
                  runtime::OneShot<LsResult<void>>::Receiver end)
        : file_(std::move(file)), staging_(std::move(staging)), end_(std::move(end)) {}

    std::filesystem::path file_;
    std::shared_ptr<StagingFolder> staging_;
    runtime::OneShot<LsResult<void>>::Receiver end_;
};

// Moves a finished download over `target`, which takes the mode of a file already there as a
// download straight to the target would have (replacement_mode). A target that already holds the
// same bytes is left as it is and the download dropped. Across file systems the bytes are copied
// beside the target first, so the target is never half written.
LsResult<void> move_into_place(const std::filesystem::path& from,
                               const std::filesystem::path& target);

}  // namespace quorvane::gravit
