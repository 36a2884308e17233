#include "gravit/download/update_url.hpp"

#include "common/text.hpp"
#include "net/url.hpp"

namespace quorvane::gravit {

namespace {

// Where the path starts: the first "/" after the authority (after "scheme://" when present).
std::size_t path_start(std::string_view url) {
    std::size_t authority = 0;
    if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
        authority = scheme_end + 3;
    }
    return url.find('/', authority);
}

}  // namespace

std::string update_base_url(std::string_view base) {
    std::string_view b = strip_trailing_slashes(trim(base));
    constexpr std::string_view marker = "/updates";
    std::size_t from = path_start(b);
    std::size_t path_end = b.find_first_of("?#", from == std::string_view::npos ? b.size() : from);
    if (path_end == std::string_view::npos) path_end = b.size();
    while (from != std::string_view::npos && from < path_end) {
        std::size_t at = b.find(marker, from);
        if (at == std::string_view::npos || at >= path_end) break;
        std::size_t after = at + marker.size();
        if (after == path_end || b[after] == '/') {
            return std::string(strip_trailing_slashes(b.substr(0, at)));
        }
        from = at + 1;
    }
    return std::string(b);
}

std::string encode_path_segments(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (;;) {
        auto slash = path.find('/');
        out += net::percent_encode(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        out += '/';
        path.remove_prefix(slash + 1);
    }
    return out;
}

std::string update_url(std::string_view base, std::string_view dir, std::string_view path) {
    std::string b = update_base_url(base);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string encoded_path = encode_path_segments(path);
    std::string encoded_dir = encode_path_segments(dir);
    // The server may hand out a base that already names the directory, raw or encoded.
    auto ends_with_dir = [&b](std::string_view d) {
        return b.size() > d.size() && b.ends_with(d) && b[b.size() - d.size() - 1] == '/';
    };
    if (ends_with_dir(dir) || ends_with_dir(encoded_dir)) return b + "/" + encoded_path;
    return b + "/" + encoded_dir + "/" + encoded_path;
}

}  // namespace quorvane::gravit
