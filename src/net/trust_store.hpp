#pragma once
// One store of trusted certificate authorities per process, shared by every TLS client (the
// LaunchServer link and each libcurl transfer): the system's authorities, parsed once, plus the
// extra ones of tests and the demo (see trust.hpp). Parsing the system bundle costs tens of
// milliseconds, so no connection builds a store of its own.
#include <string>

#include <openssl/types.h>

namespace quorvane::net {

// The store that trusts the system's authorities and the certificates of `extra_pem` (PEM text,
// empty for none). Built on first use for each distinct `extra_pem` and kept until the process
// exits (callers never free it); none when it cannot be built.
X509_STORE* shared_trust_store(const std::string& extra_pem);

// Makes every connection of `ctx` verify against that store. False when there is none; `ctx`
// is then unchanged.
bool use_shared_trust_store(SSL_CTX* ctx, const std::string& extra_pem);

// How many certificates a PEM text holds.
int count_certificates(const std::string& pem);

}  // namespace quorvane::net
