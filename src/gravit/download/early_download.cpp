/*
 * Downloads a file in the background into a temporary folder and moves it to its target as a
 * separate step. A staging folder is created first; the running download and its handle both share
 * ownership of it, and the folder is deleted with its last owner. The result travels from the
 * download's completion handler through a one-shot channel to whoever awaits the outcome. The file
 * has to be moved out while the handle or another owner still holds the folder.
 */
#include "gravit/download/early_download.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "common/staged_file.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

// Numbers the folders within this process; the process id in the name keeps concurrent processes
// apart.
std::atomic<unsigned> staging_folders{0};

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Whether two files hold the same bytes.
bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const auto size = fs::file_size(a, ec);
    if (ec || fs::file_size(b, ec) != size || ec) return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right) return false;
    std::string x(64 * 1024, '\0'), y(64 * 1024, '\0');
    for (;;) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        const auto got = left.gcount();
        if (got != right.gcount()) return false;
        // Both files ended together, unless a read error stopped one. A 100 KiB pair compares 64
        // KiB, then 36 KiB, and gets here on the third, empty read.
        if (got == 0) return !left.bad() && !right.bad();
        if (std::char_traits<char>::compare(x.data(), y.data(), static_cast<std::size_t>(got)) !=
            0) {
            return false;
        }
    }
}

// The bytes of `from` into a staged file beside `target`, renamed over it when complete.
Result<void, std::error_code> copy_into_place(const fs::path& from, const fs::path& target) {
    auto staged = StagedFile::create(target);
    if (!staged) return fail(staged.error());
    std::ifstream in(from, std::ios::binary);
    if (!in) return fail(std::make_error_code(std::errc::io_error));
    std::string buffer(256 * 1024, '\0');
    // The last short read sets the stream's fail state but still delivers bytes, so they are
    // written before the loop tests the stream again.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        QV_TRY_VOID(staged->write(std::string_view(buffer.data(), got)));
    }
    if (in.bad()) return fail(std::make_error_code(std::errc::io_error));
    return staged->commit();
}

}  // namespace

std::shared_ptr<StagingFolder> StagingFolder::create(const fs::path& parent) {
    const fs::path path = parent / fmt::format("{}{}-{}", staging_folder_prefix, ::getpid(),
                                               staging_folders.fetch_add(1));
    std::error_code ec;
    fs::remove_all(path, ec);  // a left-over of an earlier process with the same id
    // create_directories returns false for a folder that already exists, so a left-over that could
    // not be removed yields null instead of being reused. Callers must check for null, as starting
    // a download dereferences the folder.
    if (!fs::create_directories(path, ec) || ec) return nullptr;
    return std::shared_ptr<StagingFolder>(new StagingFolder(path));
}

StagingFolder::~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::shared_ptr<EarlyDownload> EarlyDownload::start(runtime::asio::any_io_executor executor,
                                                    DownloadClientPtr client, std::string url,
                                                    std::shared_ptr<StagingFolder> staging,
                                                    std::string name, DownloadChecks checks) {
    fs::path file = staging->path() / name;
    auto [sender, receiver] = runtime::OneShot<LsResult<void>>::make(executor);
    // The download keeps the staging folder while it writes there, even when the run that
    // started it has ended.
    auto on_end = [sender = std::move(sender), staging](std::exception_ptr error,
                                                        LsResult<void> result) mutable {
        // After an exception the result argument carries no real outcome, so a failure replaces
        // it.
        if (error) result = fail(LaunchServerError::http("download ended abnormally"));
        sender.send(std::move(result));
    };
    auto download = download_file(std::move(client), std::move(url), file, 0, std::nullopt,
                                  DownloadProgressFn{}, std::move(checks));
    runtime::asio::co_spawn(executor, std::move(download), std::move(on_end));
    return std::shared_ptr<EarlyDownload>(
        new EarlyDownload(std::move(file), std::move(staging), std::move(receiver)));
}

runtime::Task<LsResult<void>> EarlyDownload::outcome() {
    auto end = co_await end_.receive();
    if (!end) co_return fail(LaunchServerError::http("download ended without a result"));
    co_return std::move(*end);
}

LsResult<void> move_into_place(const fs::path& from, const fs::path& target) {
    struct stat existing {};
    // A target with the same bytes stays untouched and only the staged file goes. Otherwise the
    // mode is set before the rename, so the new file never appears under the target's name with
    // the wrong one.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (same_content(from, target)) {
            std::error_code ec;
            fs::remove(from, ec);
            return Ok{};
        }
        ::chmod(from.c_str(), replacement_mode(existing.st_mode));
    }
    if (::rename(from.c_str(), target.c_str()) == 0) return Ok{};
    // A rename cannot cross file systems; only that error falls back to copying.
    if (errno != EXDEV) return fail(LaunchServerError::io(last_error()));
    auto copied = copy_into_place(from, target);
    if (!copied) return fail(LaunchServerError::io(copied.error()));
    // The target is complete by now, so failing to delete the source does not fail the move.
    std::error_code ec;
    fs::remove(from, ec);
    return Ok{};
}

}  // namespace quorvane::gravit
