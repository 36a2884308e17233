#include "net/curl_setup.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/trust.hpp"
#include "net/trust_store.hpp"

namespace quorvane::net {

namespace {

// Replaces the store of a connection's TLS context with the process's shared one, which already
// holds the system's authorities and the extra ones. As libcurl does with its own stores, a
// trusted intermediate may end a chain.
CURLcode use_shared_store(CURL*, void* ssl_ctx, void* store) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    SSL_CTX_set1_cert_store(ctx, static_cast<X509_STORE*>(store));
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
    return CURLE_OK;
}

}  // namespace

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::shared_ptr<const std::string>, std::string> load_extra_authorities() {
    auto pem = std::make_shared<std::string>();
    if (auto path = extra_ca_file()) {
        std::ifstream in(*path, std::ios::binary);
        if (!in) return fail(fmt::format("cannot read the extra CA file {}", *path));
        std::ostringstream text;
        text << in.rdbuf();
        *pem = text.str();
        if (count_certificates(*pem) == 0) {
            return fail(fmt::format("no certificate in the extra CA file {}", *path));
        }
    }
    return std::shared_ptr<const std::string>(std::move(pem));
}

void apply_curl_trust(void* easy, const std::string& pem) {
    CURL* h = static_cast<CURL*>(easy);
    // Through an https_proxy the tunnel's "200 Connection established" head would otherwise reach
    // the callbacks as if it were the server's answer.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // No file or folder of libcurl's own: nothing is parsed per connection.
    if (X509_STORE* store = shared_trust_store(pem)) {
        curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &use_shared_store);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, static_cast<void*>(store));
    }
}

}  // namespace quorvane::net
