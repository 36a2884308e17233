#include "net/trust_store.hpp"

#include <map>
#include <memory>
#include <mutex>

#include <openssl/crypto.h>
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

struct FreeStore {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, FreeStore>;

// The stores are freed at exit, each as soon as the last connection holding it lets it go; a
// store and its lookups point at each other, so one that is merely dropped is never reclaimed.
struct Stores {
    std::mutex mutex;
    std::map<std::string, StorePtr> by_extra;
};

Stores& stores() {
    // OpenSSL cleans up after itself at exit, in the reverse order of initialisation: set up
    // before the stores, it is torn down after they are freed.
    [[maybe_unused]] static const bool openssl_ready = OPENSSL_init_crypto(0, nullptr) == 1;
    static Stores all;
    return all;
}

}  // namespace

X509_STORE* shared_trust_store(const std::string& extra_pem) {
    Stores& kept = stores();
    std::lock_guard lock(kept.mutex);
    if (auto it = kept.by_extra.find(extra_pem); it != kept.by_extra.end()) return it->second.get();
    StorePtr store(X509_STORE_new());
    if (!store) return nullptr;
    // The system's file of authorities (read now) and its hashed folder (read as needed), as
    // OpenSSL's defaults name them.
    const bool defaults = X509_STORE_set_default_paths(store.get()) == 1;
    ERR_clear_error();
    if (!defaults) return nullptr;
    for_each_certificate(extra_pem, [&](X509* cert) { X509_STORE_add_cert(store.get(), cert); });
    return kept.by_extra.emplace(extra_pem, std::move(store)).first->second.get();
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
