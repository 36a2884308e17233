#pragma once
// The launcher version manifest and the rules that decide whether the launcher updates itself.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "json/record.hpp"

namespace quorvane::self_update {

struct RemoteVersion {
    std::string version;
    std::string download_url;
    std::optional<std::uint64_t> exe_bytes;
    std::optional<std::string> exe_sha512;
    std::optional<std::string> installer_sha256;
};

// The manifest as one whole text (strict: a repeated key fails, only white space may follow);
// the error is the reader's text with its line and column.
Result<RemoteVersion, std::string> remote_version_from_text(std::string_view text);

struct VersionTriple {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(const VersionTriple&) const = default;
};

// "major.minor[.patch[.more]]": decimal pieces, an optional leading "+"; a bad patch is 0.
std::optional<VersionTriple> parse_version(std::string_view text);
// True when both parse and `a` is the greater.
bool version_newer(std::string_view a, std::string_view b);

// What `update_needed` knows about the two executables.
struct ExeFacts {
    std::optional<std::string> running_digest;  // none: not computable
    bool installed_matches = false;             // the installed file has the manifest digest
};
// An update or a reinstall is due: the running file does not already carry the manifest digest,
// and either the manifest version is newer or the installed file does not match it.
bool update_needed(const RemoteVersion& manifest, std::string_view current, const ExeFacts& facts);

// True when an error text of the LaunchServer link says the server demands a newer launcher.
bool is_update_required_error(std::string_view error_text);

// Both paths name the same file: equal component by component, or (both existing) equal once
// resolved to their canonical forms.
bool same_file_path(const std::filesystem::path& a, const std::filesystem::path& b);
// The path without a leading extended-length prefix `\\?\`.
std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path);

// Trimmed and lower-cased (ASCII), for hexadecimal digests.
std::string normalize_hash(std::string_view text);
// The first 16 characters, for log lines.
std::string hash_prefix(std::string_view text);

}  // namespace quorvane::self_update

namespace quorvane::json {

template <>
struct RecordTraits<self_update::RemoteVersion> {
    using R = self_update::RemoteVersion;
    static constexpr std::string_view name = "RemoteVersion";
    static constexpr auto fields =
        std::make_tuple(field("version", &R::version), field("download_url", &R::download_url),
                        field("exe_bytes", &R::exe_bytes), field("exe_sha512", &R::exe_sha512),
                        field("installer_sha256", &R::installer_sha256));
};

}  // namespace quorvane::json
