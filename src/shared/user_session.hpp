#pragma once
// The signed-in session and its token pair. The one JSON form serves the credential store, the
// session commands' results and the "session-refreshed" payload.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/unix_time.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace quorvane {

struct OAuthToken {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    // Validity in seconds as it stood when the token was received.
    std::int64_t expire = 0;
    // Never written: when the pair runs out, in Unix seconds (receipt + `expire`), so that the
    // time left counts down while the launcher runs. Every reader sets it; a session loaded
    // from the store counts from the load. Empty: `expire` is taken as the time left.
    std::optional<std::int64_t> valid_until;
};

struct UserSession {
    std::string username;
    std::string uuid;
    std::string accessToken;
    std::string authId;
    std::optional<OAuthToken> oauth;
};

// Player identity of a sign-in reply; only ever read.
struct PlayerProfile {
    std::string username;
    std::string uuid;
};

json::JsonResult<UserSession> parse_user_session(std::string_view text);
json::JsonResult<UserSession> user_session_from_value(const nlohmann::json& value);
json::JsonResult<OAuthToken> oauth_token_from_value(const nlohmann::json& value);
json::JsonResult<PlayerProfile> player_profile_from_value(const nlohmann::json& value);
// Compact JSON with every key present ("oauth" and "refreshToken" as null when absent).
std::string write_user_session(const UserSession& session);
UserSession clone_session(const UserSession& session);

// Starts the count-down of a pair received or loaded at `now`.
void start_validity(OAuthToken& token, std::int64_t now = unix_now());
// Seconds the pair has left at `now` (negative once run out).
std::int64_t remaining_validity(const OAuthToken& token, std::int64_t now = unix_now());

}  // namespace quorvane

namespace quorvane::json {

template <>
struct RecordTraits<OAuthToken> {
    static constexpr std::string_view name = "OAuthToken";
    static constexpr auto fields = std::make_tuple(
        field("accessToken", &OAuthToken::accessToken),
        field("refreshToken", &OAuthToken::refreshToken).optional(),
        field("expire", &OAuthToken::expire).optional());
};

template <>
struct RecordTraits<UserSession> {
    static constexpr std::string_view name = "UserSession";
    static constexpr auto fields = std::make_tuple(
        field("username", &UserSession::username),
        field("uuid", &UserSession::uuid),
        field("accessToken", &UserSession::accessToken),
        field("authId", &UserSession::authId),
        field("oauth", &UserSession::oauth));
};

template <>
struct RecordTraits<PlayerProfile> {
    static constexpr std::string_view name = "PlayerProfile";
    static constexpr auto fields =
        std::make_tuple(field("username", &PlayerProfile::username),
                        field("uuid", &PlayerProfile::uuid));
};

}  // namespace quorvane::json
