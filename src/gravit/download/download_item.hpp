#pragma once
// One file to fetch into a synced folder.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::gravit {

struct DownloadItem {
    // Relative to the synced folder, components joined by "/", no leading "/".
    std::string path;
    std::uint64_t size = 0;
    // Raw digest bytes; only a 20-byte one is used, as a SHA-1.
    std::optional<std::string> digest;
};

}  // namespace quorvane::gravit
