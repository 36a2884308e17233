#include "auth_http/refresh_token.hpp"

#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_http/auth_http_request.hpp"
#include "json/reader.hpp"

namespace quorvane::auth_http {


namespace {

// The registered reason phrases; empty for a code without one.
std::string_view standard_reason(unsigned status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

// Built outside the coroutine: GCC 12 destroys the array behind a braced list of non-trivial
// values twice when the list appears in a coroutine body.
nlohmann::json refresh_body(std::string refresh_token) {
    nlohmann::json body = nlohmann::json::object();
    body["refreshToken"] = std::move(refresh_token);
    return body;
}

}  // namespace

std::string status_with_reason(unsigned status) {
    auto reason = standard_reason(status);
    return fmt::format("{} {}", status, reason.empty() ? "<unknown status code>" : reason);
}

LsResult<OAuthToken> oauth_token_from_refresh_reply(const std::string& body) {
    json::Reader reader(body);
    auto value = reader.read_any();
    if (!value || !reader.finish()) {
        return fail(LaunchServerError::http("error decoding response body"));
    }
    const nlohmann::json& reply = *value;
    if (!reply.is_object()) return fail(LaunchServerError::auth("refresh: no accessToken"));
    auto access = reply.find("accessToken");
    if (access == reply.end() || !access->is_string()) {
        return fail(LaunchServerError::auth("refresh: no accessToken"));
    }
    OAuthToken token;
    token.accessToken = access->get<std::string>();
    if (auto refresh = reply.find("refreshToken"); refresh != reply.end() && refresh->is_string()) {
        token.refreshToken = refresh->get<std::string>();
    }
    // Kept as sent; anything that is not a signed 64-bit integer counts as 0.
    if (auto expire = reply.find("expire"); expire != reply.end()) {
        if (expire->is_number_unsigned()) {
            auto v = expire->get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                token.expire = static_cast<std::int64_t>(v);
            }
        } else if (expire->is_number_integer()) {
            token.expire = expire->get<std::int64_t>();
        }
    }
    return token;
}

runtime::Task<LsResult<OAuthToken>> refresh_oauth_token(
    boost::asio::thread_pool& pool, std::string bearer_token, std::string refresh_token,
    AuthHttpSettings settings) {
    auto body = refresh_body(std::move(refresh_token));
    auto reply = co_await auth_http_request(pool, "POST", "/gravit/refreshtoken",
                                            std::move(bearer_token), std::move(body), settings);
    if (!reply) co_return fail(LaunchServerError::http(std::move(reply).error()));
    if (reply->status < 200 || reply->status > 299) {
        co_return fail(LaunchServerError::auth(
            fmt::format("refresh failed: HTTP {}", status_with_reason(reply->status))));
    }
    auto text = reply->read_body();
    if (!text) co_return fail(LaunchServerError::http(std::move(text).error()));
    co_return oauth_token_from_refresh_reply(*text);
}

namespace {

class SiteTokenRenewal final : public TokenRenewal {
public:
    SiteTokenRenewal(boost::asio::thread_pool& pool, AuthHttpSettings settings)
        : pool_(pool), settings_(settings) {}
    runtime::Task<LsResult<OAuthToken>> renew(std::string bearer_token,
                                              std::string refresh_token) override {
        return refresh_oauth_token(pool_, std::move(bearer_token), std::move(refresh_token),
                                   settings_);
    }

private:
    boost::asio::thread_pool& pool_;
    AuthHttpSettings settings_;
};

}  // namespace

std::shared_ptr<TokenRenewal> site_token_renewal(boost::asio::thread_pool& pool,
                                                 AuthHttpSettings settings) {
    return std::make_shared<SiteTokenRenewal>(pool, settings);
}

}  // namespace quorvane::auth_http
