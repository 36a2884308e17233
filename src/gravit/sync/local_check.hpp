#pragma once
// Which download candidates are already good on disk: size, SHA-1, and a tolerance for text
// files whose line ends were turned into CR LF.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "gravit/download/download_item.hpp"

namespace quorvane::gravit {

// True when the file at `path` already matches. Only a regular file can match (a symbolic link
// is never trusted, so the download replaces it); a 20-byte digest is checked as SHA-1. A file
// of another length still matches when it differs only by CR LF line ends: a text file by its
// extension, or a small file of plain ASCII holding a CR. Read in pieces, never whole.
bool verify_local_file(const std::filesystem::path& path, std::uint64_t size,
                       const std::optional<std::string>& digest);

// Removes the items whose path has a hidden component; the rest keep their order.
void drop_hidden_items(std::vector<DownloadItem>& items);

// Keeps the items whose local copy under `folder` does not match, in their order. A copy reached
// only through a link never matches.
void keep_invalid_items(std::vector<DownloadItem>& items, const std::filesystem::path& folder);
// The same, with the files checked in parallel on `pool` (the calling thread takes part).
void keep_invalid_items(std::vector<DownloadItem>& items, const std::filesystem::path& folder,
                        boost::asio::thread_pool& pool);

}  // namespace quorvane::gravit
