#include "gravit/session/user_session.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::gravit {

json::JsonResult<UserSession> parse_user_session(std::string_view text) {
    return json::from_json<UserSession>(text);
}

json::JsonResult<UserSession> user_session_from_value(const nlohmann::json& value) {
    return json::from_json_value<UserSession>(value);
}

json::JsonResult<OAuthToken> oauth_token_from_value(const nlohmann::json& value) {
    return json::from_json_value<OAuthToken>(value);
}

json::JsonResult<PlayerProfile> player_profile_from_value(const nlohmann::json& value) {
    return json::from_json_value<PlayerProfile>(value);
}

std::string write_user_session(const UserSession& session) { return json::to_json(session); }

UserSession clone_session(const UserSession& session) { return session; }

}  // namespace quorvane::gravit
