/*
 * Computes digests through an OpenSSL context that each Digest owns. The constructor starts the
 * context, update feeds it, and finish takes the result and starts it again with the same kind.
 * digest_of and digest_file run that cycle over memory and over a file, and file_sha512_base64
 * turns the raw bytes from digest_file into text.
 */
#include "common/digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "common/base64.hpp"

namespace quorvane {

// Ties the OpenSSL context to the life of the object, and keeps OpenSSL types out of the header.
struct Digest::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

namespace {

const EVP_MD* algorithm(DigestKind kind) {
    switch (kind) {
        case DigestKind::Sha1:
            return EVP_sha1();
        case DigestKind::Sha256:
            return EVP_sha256();
        case DigestKind::Sha512:
            return EVP_sha512();
    }
    return EVP_sha1();
}

}  // namespace

Digest::Digest(DigestKind kind) : ctx_(std::make_unique<Context>()), kind_(kind) {
    EVP_DigestInit_ex(ctx_->md, algorithm(kind_), nullptr);
}
// Defaulted here and not in the header because unique_ptr needs the complete Context to delete it.
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size());
}

std::string Digest::finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx_->md, out.data(), &size);
    // A finalised context takes no more data until it is initialised again.
    EVP_DigestInit_ex(ctx_->md, algorithm(kind_), nullptr);
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string digest_of(DigestKind kind, std::string_view bytes) {
    Digest d(kind);
    d.update(bytes);
    return d.finish();
}

Result<std::string, std::error_code> digest_file(DigestKind kind,
                                                 const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::error_code(errno, std::system_category()));
    Digest d(kind);
    std::vector<char> buffer(1 << 17);
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may overwrite errno.
            std::error_code ec(errno, std::system_category());
            ::close(fd);
            return fail(ec);
        }
        if (got == 0) break;
        d.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return d.finish();
}

std::optional<std::string> file_sha512_base64(const std::filesystem::path& path) {
    // The reason for a failure is dropped here; callers that need it use digest_file.
    auto digest = digest_file(DigestKind::Sha512, path);
    if (!digest) return std::nullopt;
    return base64_encode(*digest);
}

std::string hex_lower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taking each byte as unsigned keeps the table index within 0 to 15: 0xAF gives "a", then "f".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace quorvane
