#include "net/url.hpp"

#include <memory>

#include <curl/curl.h>

#include "common/text.hpp"

namespace quorvane::net {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace

Result<UrlParts, std::string> parse_url(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return fail(std::string(curl_url_strerror(CURLUE_OUT_OF_MEMORY)));
    std::string text(url);
    if (auto rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK) {
        return fail(std::string(curl_url_strerror(rc)));
    }
    UrlParts parts;
    parts.scheme = ascii_lower(url_part(handle.get(), CURLUPART_SCHEME).value_or(""));
    parts.host = url_part(handle.get(), CURLUPART_HOST).value_or("");
    parts.port = url_part(handle.get(), CURLUPART_PORT);
    parts.path = url_part(handle.get(), CURLUPART_PATH).value_or("/");
    parts.query = url_part(handle.get(), CURLUPART_QUERY);
    return parts;
}

std::string percent_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace quorvane::net
