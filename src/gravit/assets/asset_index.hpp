#pragma once
// The Minecraft asset index: every asset object by name with its hash and size, and the objects
// of it that are still missing in the asset folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravit/download/download_item.hpp"
#include "json/record.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

struct AssetObject {
    std::string hash;
    std::uint64_t size = 0;
};

struct AssetIndex {
    std::map<std::string, AssetObject> objects;
};

// The objects named by the index file that are missing under `asset_dir` (presence alone
// counts), as download items "objects/<first two characters>/<hash>". A hash that would lead
// outside the objects folder fails the whole reading.
LsResult<std::vector<DownloadItem>> read_asset_index(const std::filesystem::path& index_path,
                                                     const std::filesystem::path& asset_dir);

// The whole index text as a record, or the reader's error (with its position).
json::JsonResult<AssetIndex> parse_asset_index(std::string_view text);

// The hash part of an object path "objects/xx/<hash>", when it is at least as long as a SHA-1
// in hex (the public asset service only has those).
std::optional<std::string> asset_hash_from_path(std::string_view path);

}  // namespace quorvane::gravit

namespace quorvane::json {

template <>
struct RecordTraits<gravit::AssetObject> {
    using A = gravit::AssetObject;
    static constexpr std::string_view name = "AssetObject";
    static constexpr auto fields =
        std::make_tuple(field("hash", &A::hash), field("size", &A::size).optional());
};

template <>
struct RecordTraits<gravit::AssetIndex> {
    using A = gravit::AssetIndex;
    static constexpr std::string_view name = "AssetIndex";
    static constexpr auto fields = std::make_tuple(field("objects", &A::objects).optional());
};

}  // namespace quorvane::json
