/*
 * Turns an asset index into the list of objects still to be downloaded, and gets a hash back out
 * of an object's path. read_asset_index loads and checks the text, parses it, then walks the
 * entries and keeps those with nothing yet at their place under the asset folder. Both directions
 * share the layout "objects/<first two characters>/<hash>", so a change to it must be made in
 * both. A file that cannot be read or is not UTF-8 gives an io error, bad JSON or an unsafe hash
 * an http one.
 */
#include "gravit/assets/asset_index.hpp"

#include <fmt/format.h>

#include "common/safe_path.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t sha1_hex_length = 40;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::string> hex_bytes(std::string_view hash) {
    if (hash.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hash.size() / 2);
    // Expects a checked hex digit. Setting bit 0x20 lower-cases a letter, so "4F" and "4f" both
    // give 4 * 16 + 15 = 79.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i < hash.size(); i += 2) {
        if (!is_hex_digit(hash[i]) || !is_hex_digit(hash[i + 1])) return std::nullopt;
        out.push_back(static_cast<char>(value(hash[i]) * 16 + value(hash[i + 1])));
    }
    return out;
}

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

json::JsonResult<AssetIndex> parse_asset_index(std::string_view text) {
    return json::from_json<AssetIndex>(text);
}

LsResult<std::vector<DownloadItem>> read_asset_index(const fs::path& index_path,
                                                     const fs::path& asset_dir) {
    auto text = platform::read_whole_file(index_path);
    if (!text) return fail(LaunchServerError::io(text.error(), index_path));
    if (!is_valid_utf8(*text)) return fail(LaunchServerError::io(std::string(invalid_utf8_text)));
    auto index = parse_asset_index(*text);
    if (!index) return fail(LaunchServerError::http(index.error().text()));

    std::vector<DownloadItem> items;
    for (const auto& [name, object] : index->objects) {
        const std::string_view hash = trim(object.hash);
        // Too short to have a two-character folder, so the entry is passed over without an error.
        if (hash.size() < 2) continue;
        // A prefix that splits a character has no folder name: such an entry is skipped.
        if (hash.size() > 2 && is_continuation_byte(hash[2])) continue;
        const std::string_view prefix = hash.substr(0, 2);
        // The hash becomes part of a path on disk, so one that is not a plain file name fails the
        // whole index instead of being skipped.
        if (!is_safe_component(hash) || !is_safe_component(prefix)) {
            return fail(LaunchServerError::http(
                fmt::format("unsafe asset hash {} for {}: it must name one file",
                            json::debug_quote(hash), json::debug_quote(name))));
        }
        std::string path = fmt::format("objects/{}/{}", prefix, hash);
        std::error_code ec;
        // The link itself is looked at, not its target, so even a dangling link counts as present.
        // When the status cannot be read, the object is listed.
        if (fs::exists(fs::symlink_status(asset_dir / path, ec))) continue;
        // A hash that is not an even run of hex digits still gives an item, only without the
        // decoded bytes.
        items.push_back(DownloadItem{std::move(path), object.size, hex_bytes(hash)});
    }
    return items;
}

std::optional<std::string> asset_hash_from_path(std::string_view path) {
    constexpr std::string_view head = "objects/";
    if (!path.starts_with(head)) return std::nullopt;
    std::string_view rest = path.substr(head.size());
    const std::size_t first = rest.find('/');
    if (first == std::string_view::npos) return std::nullopt;
    rest = rest.substr(first + 1);
    // Takes the part after the folder, up to a further "/" if there is one. Only its length is
    // tested: 39 characters give none, 40 or more are returned as they stand, whatever the folder
    // says.
    const std::string_view hash = rest.substr(0, rest.find('/'));
    if (hash.size() < sha1_hex_length) return std::nullopt;
    return std::string(hash);
}

}  // namespace quorvane::gravit
