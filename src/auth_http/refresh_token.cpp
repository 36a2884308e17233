#include "auth_http/refresh_token.hpp"

#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_http/auth_http_request.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "net/http_status.hpp"

namespace quorvane::auth_http {

namespace {

struct RefreshRequest {
    std::string refreshToken;
};

}  // namespace

}  // namespace quorvane::auth_http

namespace quorvane::json {

template <>
struct RecordTraits<auth_http::RefreshRequest> {
    static constexpr std::string_view name = "RefreshRequest";
    static constexpr auto fields =
        std::make_tuple(field("refreshToken", &auth_http::RefreshRequest::refreshToken));
};

}  // namespace quorvane::json

namespace quorvane::auth_http {

namespace {

// Written outside the coroutine: GCC 12 destroys temporaries of a coroutine body's braced
// lists twice.
std::string refresh_body(std::string refresh_token) {
    return json::to_json(RefreshRequest{std::move(refresh_token)});
}

}  // namespace

std::string status_with_reason(unsigned status) {
    auto reason = net::standard_reason_phrase(status);
    return fmt::format("{} {}", status, reason.empty() ? "<unknown status code>" : reason);
}

LsResult<OAuthToken> oauth_token_from_refresh_reply(const std::string& body) {
    auto value = json::parse_value(body);
    if (!value) return fail(LaunchServerError::http("error decoding response body"));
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
