#include "net/trust_store.hpp"

#include <map>
#include <mutex>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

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
    // The end of the text reads as an error; it must not surface in a later TLS failure.
    ERR_clear_error();
    return count;
}

struct Stores {
    std::mutex mutex;
    std::map<std::string, X509_STORE*> by_extra;
};

}  // namespace

X509_STORE* shared_trust_store(const std::string& extra_pem) {
    static Stores stores;
    std::lock_guard lock(stores.mutex);
    if (auto it = stores.by_extra.find(extra_pem); it != stores.by_extra.end()) return it->second;
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    // The system's file of authorities (read now) and its hashed folder (read as needed), as
    // OpenSSL's defaults name them.
    if (X509_STORE_set_default_paths(store) != 1) {
        X509_STORE_free(store);
        ERR_clear_error();
        return nullptr;
    }
    ERR_clear_error();
    for_each_certificate(extra_pem, [&](X509* cert) { X509_STORE_add_cert(store, cert); });
    stores.by_extra.emplace(extra_pem, store);
    return store;
}

bool use_shared_trust_store(SSL_CTX* ctx, const std::string& extra_pem) {
    X509_STORE* store = shared_trust_store(extra_pem);
    if (store == nullptr) return false;
    SSL_CTX_set1_cert_store(ctx, store);
    return true;
}

int count_certificates(const std::string& pem) {
    return for_each_certificate(pem, [](X509*) {});
}

}  // namespace quorvane::net
