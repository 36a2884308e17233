#include "gravit/download/download_file.hpp"

#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "common/digest.hpp"
#include "common/staged_file.hpp"
#include "gravit/download/http_get.hpp"
#include "gravit/download/make_folders.hpp"
#include "net/http_status.hpp"
#include "platform/folder_entries.hpp"

namespace quorvane::gravit {

namespace {

constexpr int max_attempts = 4;

bool retried(const LaunchServerError& error) {
    using K = LaunchServerError::Kind;
    return error.kind() == K::Http || error.kind() == K::HashMismatch || error.kind() == K::Io;
}

// One attempt: request, stream into a staged file while hashing, verify, rename into place.
runtime::Task<LsResult<void>> attempt(const DownloadClient& client, const std::string& url,
                                      const std::filesystem::path& destination,
                                      std::uint64_t expected_size, const std::string* sha1,
                                      const DownloadProgressFn& progress,
                                      const DownloadChecks& checks) {
    auto executor = co_await runtime::asio::this_coro::executor;
    HttpGet get(executor, client, url);
    auto head = co_await get.head();
    if (!head) co_return fail(std::move(head).error());
    if (head->status < 200 || head->status > 299) {
        co_return fail(LaunchServerError::http(
            fmt::format("HTTP {} for {}", status_with_reason(head->status), url)));
    }
    std::uint64_t length_hint = head->content_length.value_or(expected_size);
    if (checks.max_bytes && head->content_length && *head->content_length > *checks.max_bytes) {
        co_return fail(body_too_large(*checks.max_bytes));
    }

    auto staged = StagedFile::create(destination);
    if (!staged) co_return fail(file_not_made(staged.error(), destination));
    Digest hasher(DigestKind::Sha1);
    std::uint64_t count = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto pieces = co_await get.next_pieces();
        if (!pieces) co_return fail(std::move(pieces).error());
        if (pieces->empty()) break;
        for (const auto& piece : *pieces) {
            if (checks.max_bytes && piece.size() > *checks.max_bytes - count) {
                co_return fail(body_too_large(*checks.max_bytes));
            }
            hasher.update(piece);
            if (auto written = staged->write(piece); !written) {
                co_return fail(LaunchServerError::io(written.error(), destination));
            }
            count += piece.size();
            if (progress) progress(count, length_hint, transfer_speed(count, start));
        }
    }
    if (auto closed = staged->close(); !closed)
        co_return fail(LaunchServerError::io(closed.error(), destination));

    if (sha1 != nullptr) {
        if (hasher.finish() != *sha1) {
            co_return fail(LaunchServerError::hash_mismatch(destination.string()));
        }
    } else if (expected_size != 0 && count != expected_size) {
        co_return fail(
            LaunchServerError::http(fmt::format("size mismatch for {} (got {}, expected {})",
                                                destination.string(), count, expected_size)));
    }
    if (checks.validate) {
        auto valid = checks.validate(staged->temp_path());
        if (!valid) co_return fail(std::move(valid).error());
    }
    if (auto committed = staged->commit(); !committed) {
        co_return fail(LaunchServerError::io(committed.error(), destination));
    }
    co_return Ok{};
}

}  // namespace

std::string status_with_reason(std::uint16_t status) {
    auto reason = net::standard_reason_phrase(status);
    if (reason.empty()) return std::to_string(status);
    return fmt::format("{} {}", status, reason);
}

runtime::Task<LsResult<void>> download_file(DownloadClientPtr client, std::string url,
                                            std::filesystem::path destination,
                                            std::uint64_t expected_size,
                                            std::optional<std::string> digest,
                                            DownloadProgressFn progress, DownloadChecks checks) {
    if (destination.has_parent_path()) {
        auto made = make_folders(destination.parent_path());
        if (!made) co_return made;
    }
    const std::string* sha1 = digest && digest->size() == 20 ? &*digest : nullptr;
    for (int n = 1;; ++n) {
        auto result =
            co_await attempt(*client, url, destination, expected_size, sha1, progress, checks);
        if (result) co_return Ok{};
        if (n >= max_attempts || !retried(result.error())) co_return result;
        co_await runtime::sleep_for(std::chrono::milliseconds(500 * n));
    }
}

void remove_download_leftovers(const std::filesystem::path& root,
                               std::span<const std::string> names) {
    std::filesystem::path folder = root;
    for (const auto& name : names) folder /= name;
    if (!names.empty()) {
        const auto found = platform::find_entry_below(root, names);
        if (!found || found->kind != platform::EntryKind::folder) return;
    }
    auto entries = platform::list_folder(folder, names.empty());
    if (!entries) return;
    std::vector<std::string> at(names.begin(), names.end());
    at.emplace_back();
    for (const auto& [name, stamp] : *entries) {
        if (stamp.kind != platform::EntryKind::file || !is_staged_file_name(name)) continue;
        // Walked to again without following a link: a folder swapped for one since stays shut.
        at.back() = name;
        (void)platform::remove_seen_entry(root, at, stamp);
    }
}

LsResult<void> require_zip_signature(const std::filesystem::path& staged) {
    std::ifstream in(staged, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != 'K') {
        return fail(
            LaunchServerError::http("not a zip archive: the body does not start with \"PK\""));
    }
    return Ok{};
}

}  // namespace quorvane::gravit
