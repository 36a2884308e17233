#pragma once
// The launcher handshake: the launcher proves its build by a digest of its own executable and
// its configured secure token by a salted digest.
#include <string>
#include <string_view>

#include "gravit/client/gravit_client.hpp"

namespace quorvane::gravit {

// SHA-512 of the running executable in padded standard Base64 (88 characters), computed once
// per process. When the file cannot be read, the digest of the build's fixed product identifier
// instead.
std::string launcher_hash();
// Padded standard Base64 of SHA-256 over "<token>.<salt>".
std::string secure_hash(std::string_view secure_token, std::string_view salt);

// Sends "launcher" on the connection just installed; a reply asking for a newer launcher
// rejects the handshake.
runtime::Task<LsResult<void>> launcher_handshake(GravitClient& client);

}  // namespace quorvane::gravit
