#pragma once
// The verified download of one URL into one file: streamed into a temporary file beside the
// destination while its SHA-1 is computed, checked, and only then renamed into place. Up to 4
// attempts, after waits of 500, 1,000 and 1,500 ms.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "gravit/download/download_http_client.hpp"
#include "gravit/download/progress.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Runs on the finished temporary file before it is renamed into place; an error discards the
// body and fails the attempt (retried like the other errors when of kind Http, HashMismatch
// or Io).
using DownloadValidator = std::function<LsResult<void>(const std::filesystem::path& staged)>;

// Checks beyond size and digest.
struct DownloadChecks {
    DownloadValidator validate;
    // A body (announced or received) larger than this fails the attempt.
    std::optional<std::uint64_t> max_bytes;
};

// `expected_size` 0: unknown. `digest`: only a 20-byte one is used, as the SHA-1; with it the
// size is not compared. `progress` gets each piece's running count of the attempt.
runtime::Task<LsResult<void>> download_file(DownloadClientPtr client, std::string url,
                                            std::filesystem::path destination,
                                            std::uint64_t expected_size,
                                            std::optional<std::string> digest,
                                            DownloadProgressFn progress = {},
                                            DownloadChecks checks = {});

// Removes what downloads into the folder at `names` below `root` that were cut short (the
// process killed) left there: its regular files named like a staged file. The root may be a link
// (a folder moved to another disk); below it nothing is reached through one, so what lies behind
// a link the player made stays. Only for folders where no other download runs now.
void remove_download_leftovers(const std::filesystem::path& root,
                               std::span<const std::string> names = {});

// A validator for jars: the body must start with the zip signature "PK".
LsResult<void> require_zip_signature(const std::filesystem::path& staged);

// "404 Not Found": the status code with its standard reason phrase, when it has one.
std::string status_with_reason(std::uint16_t status);

}  // namespace quorvane::gravit
