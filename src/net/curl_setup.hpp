#pragma once
// What every libcurl client shares: the library's one-time set-up, and certificate trust with
// verification always on, plus the extra authorities of tests and the demo (see trust.hpp)
// added to the system's store, never in place of it.
#include <memory>
#include <string>

#include "common/result.hpp"

namespace quorvane::net {

// Runs curl_global_init once per process, before the first handle is made.
void init_curl_once();

// The PEM text of the extra authorities, read once per client; empty when none are named.
// Fails with a readable text when the named file cannot be read or holds no certificate.
Result<std::shared_ptr<const std::string>, std::string> load_extra_authorities();

// Turns on peer and host verification for one easy handle (a CURL*) and has every TLS
// connection it makes verify against the process's shared store of the system's authorities
// and `pem`'s certificates (trust_store.hpp).
// A proxy's answer to CONNECT is kept from the handle's header and body callbacks.
void apply_curl_trust(void* easy, const std::string& pem);

}  // namespace quorvane::net
