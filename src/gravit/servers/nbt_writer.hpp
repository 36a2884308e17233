#pragma once
// The game's server list in its uncompressed NBT form: a root compound holding the list
// "servers" of compounds {name, ip, acceptTextures 1, hidden 0}, integers big-endian.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "gravit/servers/server_entries.hpp"

namespace quorvane::gravit {

// Java's modified UTF-8: NUL as C0 80, characters above U+FFFF as two 3-byte surrogates.
// Fails on input that is not UTF-8.
Result<std::string, std::string> modified_utf8(std::string_view utf8);

// The whole file. A name or address whose encoded form exceeds the format's 16-bit length is
// refused rather than cut, which would corrupt the file.
Result<std::string, std::string> encode_server_list(const std::vector<ServerPair>& pairs);

}  // namespace quorvane::gravit
