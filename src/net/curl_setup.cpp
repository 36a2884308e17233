#include "net/curl_setup.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/trust.hpp"

namespace quorvane::net {

namespace {

// Calls `fn` with each certificate of a PEM text; returns how many there were.
template <class F>
int for_each_certificate(const std::string& pem, F fn) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) return 0;
    int count = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        fn(cert);
        X509_free(cert);
        ++count;
    }
    BIO_free(bio);
    return count;
}

// curl has already filled the store from the system's, so the extra authorities are trusted
// besides those.
CURLcode add_extra_authorities(CURL*, void* ssl_ctx, void* user) {
    const auto* pem = static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    for_each_certificate(*pem, [&](X509* cert) { X509_STORE_add_cert(store, cert); });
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
        if (for_each_certificate(*pem, [](X509*) {}) == 0) {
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
    if (!pem.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &add_extra_authorities);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &pem);
    }
}

}  // namespace quorvane::net
