#pragma once
// The JSON form of a folder tree as the "update" reply's "hdir" carries it. Servers write it in
// several shapes (wrapped or bare entry maps, keyed or positional entries, tags in either case,
// digests as hex, Base64 or byte arrays); all of them read into one `HashedDir`.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "gravit/sync/hashed_dir.hpp"

namespace quorvane::gravit {

// The whole tree, or the reader's message (no position). Entry names that are not one safe
// path component ("", ".", "..", or holding "/", "\" or NUL) are refused, so no tree that could
// lead a file outside its folder exists.
Result<HashedDir, std::string> parse_hashed_dir(const nlohmann::json& value);

// A file's "digest" value as bytes: hex (either case), Base64 (standard or URL-safe, padded or
// not) or an array of byte values; none for anything else. Never fails.
std::optional<std::string> decode_digest(const nlohmann::json& value);

}  // namespace quorvane::gravit
