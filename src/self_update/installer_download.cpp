#include "self_update/installer_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <fmt/format.h>

#include "auth_http/refresh_token.hpp"
#include "common/digest.hpp"
#include "common/os_error.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "net/curl_setup.hpp"
#include "platform/temp_dir.hpp"
#include "platform/update_files.hpp"
#include "self_update/installer_transfer.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;

InstallerPaths installer_paths(const fs::path& temp_dir) {
    const fs::path verified = temp_dir / platform::installer_download_name();
    fs::path partial = verified;
    partial += ".part";
    return {partial, verified, temp_dir / platform::installer_meta_name()};
}

Result<DownloadClient, std::string> update_download_client() {
    auto pem = net::load_extra_authorities();
    if (!pem) return fail(std::move(pem).error());
    DownloadClient client;
    client.extra_ca_pem = std::move(*pem);
    return client;
}

namespace {

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// One attempt, run on the pool for blocking work from start to end.
class Attempt {
public:
    Attempt(const DownloadClient& client, std::string url, fs::path path, ProgressSink progress)
        : client_(client),
          url_(std::move(url)),
          path_(std::move(path)),
          progress_(std::move(progress)) {}
    ~Attempt() {
        if (fd_ >= 0) ::close(fd_);
    }

    Result<void, std::string> run() {
        std::error_code ec;
        const auto size = fs::file_size(path_, ec);
        offset_ = ec ? 0 : size;

        TransferRequest request;
        request.url = url_;
        request.connect_timeout = client_.connect_timeout;
        request.read_timeout = client_.read_timeout;
        request.extra_ca_pem = client_.extra_ca_pem;
        if (offset_ > 0) {
            request.range_from = offset_;
            config::update_log(fmt::format("resume from offset {}", offset_));
        }
        auto outcome = run_transfer(
            request, [this](const TransferHead& head) { return on_head(head); },
            [this](std::string_view bytes) { return on_body(bytes); });

        if (error_) return fail(std::move(*error_));
        if (!outcome) {
            if (!head_taken_) return fail(fmt::format("сетевая ошибка: {}", outcome.error()));
            return fail(fmt::format("обрыв загрузки: {}", outcome.error()));
        }
        if (!head_taken_) {
            // Ended on a head that was not a final answer (a redirect without a target).
            return fail(fmt::format("HTTP {}", auth_http::status_with_reason(last_status_)));
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return fail(os_error_text(errno));
        config::update_log(fmt::format("download complete bytes={} resume={}", written_, resumed_));
        return Ok{};
    }

private:
    // Decides what the answer means before any body byte is taken. False ends the transfer.
    bool on_head(const TransferHead& head) {
        last_status_ = head.status;
        head_taken_ = true;
        if (head.status == 416) {
            remove_quietly(path_);
            error_ = "HTTP 416 — перекачка с нуля";
            return false;
        }
        if (head.status == 206) {
            const std::string expected = fmt::format("bytes {}-", offset_);
            if (!head.content_range.starts_with(expected)) {
                remove_quietly(path_);
                error_ =
                    fmt::format("сервер вернул некорректный Content-Range ({}) — перекачка с нуля",
                                head.content_range);
                return false;
            }
            resumed_ = true;
            written_ = offset_;
        } else if (head.status >= 200 && head.status <= 299) {
            if (offset_ > 0) {
                config::update_log("server does not support Range — full re-download");
                remove_quietly(path_);
            }
            written_ = 0;
        } else {
            error_ = fmt::format("HTTP {}", auth_http::status_with_reason(head.status));
            return false;
        }
        total_ = head.content_length ? *head.content_length + (resumed_ ? offset_ : 0) : 0;

        const int flags =
            O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (resumed_ ? O_APPEND : O_TRUNC);
        // One file per attempt: a head judged a second time never strands the first descriptor.
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::open(path_.c_str(), flags, 0600);
        if (fd_ < 0) {
            const std::string reason = os_error_text(errno);
            error_ = resumed_ ? fmt::format("Не удалось открыть файл для докачки: {}", reason)
                              : fmt::format("Не удалось сохранить обновление: {}", reason);
            return false;
        }
        last_event_ = std::chrono::steady_clock::now();
        return true;
    }

    bool on_body(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = fmt::format(
                    "Не удалось записать обновление: {}",
                    n < 0 ? os_error_text(errno) : std::string("failed to write whole buffer"));
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written_ += static_cast<std::uint64_t>(n);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_event_ >= std::chrono::milliseconds(100) || written_ == total_) {
            const double percent =
                total_ == 0 ? 0.0
                            : static_cast<double>(written_) / static_cast<double>(total_) * 100.0;
            emit_update_progress(progress_, "download", percent, "Загрузка обновления…");
            last_event_ = now;
        }
        return true;
    }

    const DownloadClient& client_;
    std::string url_;
    fs::path path_;
    ProgressSink progress_;
    std::uint64_t offset_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t total_ = 0;
    bool resumed_ = false;
    bool head_taken_ = false;
    std::uint16_t last_status_ = 0;
    int fd_ = -1;
    std::optional<std::string> error_;
    std::chrono::steady_clock::time_point last_event_{};
};

}  // namespace

runtime::Task<Result<void, std::string>> download_installer_resumable(
    boost::asio::thread_pool& pool, DownloadClient client, std::string url, fs::path path,
    ProgressSink progress) {
    std::function<Result<void, std::string>()> job = [client = std::move(client),
                                                      url = std::move(url), path = std::move(path),
                                                      progress = std::move(progress)] {
        Attempt attempt(client, url, path, progress);
        return attempt.run();
    };
    auto outcome = co_await runtime::run_blocking(pool, std::move(job));
    co_return std::move(*outcome);
}

std::optional<std::string> sha256_file_hex(const fs::path& path) {
    auto digest = digest_file(DigestKind::Sha256, path);
    if (!digest) return std::nullopt;
    return hex_lower(*digest);
}

runtime::Task<Result<std::string, std::string>> hash_installer_blocking(
    boost::asio::thread_pool& pool, fs::path path) {
    std::function<std::optional<std::string>()> job = [path = std::move(path)] {
        return sha256_file_hex(path);
    };
    std::optional<std::optional<std::string>> digest;
    std::string failure;
    try {
        digest = co_await runtime::run_blocking(pool, std::move(job));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) co_return fail(fmt::format("Ошибка проверки хеша: {}", failure));
    if (!*digest) co_return fail(std::string("Не удалось вычислить SHA-256 установщика"));
    co_return std::move(**digest);
}

}  // namespace quorvane::self_update
