#pragma once
// Message digests (SHA-1, SHA-256, SHA-512) fed piece by piece, so files and downloads are hashed
// while their bytes stream past, never from a whole-file buffer.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane {

enum class DigestKind { Sha1, Sha256, Sha512 };

class Digest {
public:
    explicit Digest(DigestKind kind);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;

    void update(std::string_view bytes);
    // The raw digest bytes (20, 32 or 64); the object starts over afterwards.
    std::string finish();

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
    DigestKind kind_;
};

// The digest of `bytes` in one call.
std::string digest_of(DigestKind kind, std::string_view bytes);
// Streams the file through the digest in fixed-size pieces.
Result<std::string, std::error_code> digest_file(DigestKind kind,
                                                 const std::filesystem::path& path);

// SHA-512 of the file in padded standard Base64 (88 characters), the form programs are
// identified by; none when it cannot be opened or read.
std::optional<std::string> file_sha512_base64(const std::filesystem::path& path);

// Lower-case hexadecimal of raw bytes.
std::string hex_lower(std::string_view bytes);

}  // namespace quorvane
