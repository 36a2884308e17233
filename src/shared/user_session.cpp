#include "shared/user_session.hpp"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

template <class R>
R counted_from_now(R read) {
    if (!read) return read;
    if constexpr (std::is_same_v<std::decay_t<decltype(*read)>, OAuthToken>) {
        start_validity(*read);
    } else {
        if (read->oauth) start_validity(*read->oauth);
    }
    return read;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

}  // namespace

json::JsonResult<UserSession> parse_user_session(std::string_view text) {
    return counted_from_now(json::from_json<UserSession>(text));
}

json::JsonResult<UserSession> user_session_from_value(const nlohmann::json& value) {
    return counted_from_now(json::from_json_value<UserSession>(value));
}

json::JsonResult<OAuthToken> oauth_token_from_value(const nlohmann::json& value) {
    return counted_from_now(json::from_json_value<OAuthToken>(value));
}

json::JsonResult<PlayerProfile> player_profile_from_value(const nlohmann::json& value) {
    return json::from_json_value<PlayerProfile>(value);
}

std::string write_user_session(const UserSession& session) { return json::to_json(session); }

UserSession clone_session(const UserSession& session) { return session; }

void start_validity(OAuthToken& token, std::int64_t now) {
    token.valid_until = saturating_add(now, token.expire);
}

std::int64_t remaining_validity(const OAuthToken& token, std::int64_t now) {
    if (!token.valid_until) return token.expire;
    return saturating_add(*token.valid_until, -now);
}

}  // namespace quorvane
