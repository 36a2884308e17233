#include "self_update/remote_version.hpp"

#include <vector>

#include "common/text.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;

Result<RemoteVersion, std::string> remote_version_from_text(std::string_view text) {
    auto parsed = json::from_json<RemoteVersion>(text);
    if (!parsed) return fail(parsed.error().text());
    return std::move(*parsed);
}

std::optional<VersionTriple> parse_version(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    auto major = parse_u32_decimal(pieces[0]);
    auto minor = parse_u32_decimal(pieces[1]);
    if (!major || !minor) return std::nullopt;
    std::uint32_t patch = 0;
    if (pieces.size() > 2) patch = parse_u32_decimal(pieces[2]).value_or(0);
    return VersionTriple{*major, *minor, patch};
}

bool version_newer(std::string_view a, std::string_view b) {
    auto va = parse_version(a);
    auto vb = parse_version(b);
    return va && vb && *va > *vb;
}

bool update_needed(const RemoteVersion& manifest, std::string_view current, const ExeFacts& facts) {
    if (manifest.exe_sha512 && facts.running_digest &&
        *facts.running_digest == *manifest.exe_sha512) {
        return false;
    }
    if (version_newer(manifest.version, current)) return true;
    return !facts.installed_matches;
}

bool is_update_required_error(std::string_view error_text) {
    // Both phrases are ASCII, and no character outside ASCII lower-cases into one of their
    // letters as a single code point, so ASCII lower-casing finds exactly what full Unicode
    // lower-casing would.
    const std::string lower = ascii_lower(error_text);
    return lower.find("launcher update required") != std::string::npos ||
           lower.find("hash mismatch") != std::string::npos;
}

namespace {

// Components without empty and "." ones; names kept exactly.
std::vector<std::string> components(const fs::path& p) {
    std::vector<std::string> out;
    const std::string text = p.string();
    const bool absolute = !text.empty() && text.front() == '/';
    if (absolute) out.emplace_back("/");
    std::size_t start = 0;
    while (start <= text.size()) {
        auto sep = text.find('/', start);
        if (sep == std::string::npos) sep = text.size();
        std::string part = text.substr(start, sep - start);
        if (!part.empty() && part != ".") out.push_back(std::move(part));
        start = sep + 1;
    }
    return out;
}

}  // namespace

bool same_file_path(const fs::path& a, const fs::path& b) {
    if (components(a) == components(b)) return true;
    std::error_code ea, eb;
    const fs::path ca = fs::canonical(a, ea);
    const fs::path cb = fs::canonical(b, eb);
    return !ea && !eb && components(ca) == components(cb);
}

fs::path strip_verbatim_prefix(const fs::path& path) {
    const std::string text = path.string();
    if (text.starts_with(R"(\\?\)")) return fs::path(text.substr(4));
    return path;
}

std::string normalize_hash(std::string_view text) {
    return ascii_lower(trim(text));
}

std::string hash_prefix(std::string_view text) {
    // Characters, not bytes: a digest is ASCII, but a broken manifest may not be.
    std::size_t count = 0, i = 0;
    while (i < text.size() && count < 16) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        i = std::min(text.size(), i + len);
        ++count;
    }
    return std::string(text.substr(0, i));
}

}  // namespace quorvane::self_update
