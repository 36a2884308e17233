#pragma once
// Keeping the signed-in session usable on the LaunchServer: presenting it on the current
// connection ("restore"), renewing its OAuth pair over the site API, and saving every
// replacement so that the next start finds the newest tokens. The caller holds the client-state
// lock for the whole call.
#include <string>

#include <nlohmann/json.hpp>

#include "gravit/client/gravit_client.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"

namespace quorvane::gravit {

// Renewal is due when the token pair has less than this many seconds left.
inline constexpr std::int64_t refresh_threshold_seconds = 900;

inline constexpr std::string_view not_signed_in_text = "Не авторизован";

// Connects, then presents the client's session; when the server refuses it, renews the pair
// over the site API and presents it once more.
runtime::Task<LsResult<void>> ensure_authenticated(GravitClient& client);

// Presents `session` with "restore"; a reply with "userInfo" rebuilds, stores and saves the
// session (a failed save is dropped).
runtime::Task<LsResult<void>> restore_session(GravitClient& client, UserSession session);

// Renews a session whose pair is close to running out: over the site API when it can, else by
// a restore. True when the client's session was replaced and saved; the caller then announces it.
runtime::Task<LsResult<bool>> refresh_session(GravitClient& client, std::string bearer_token);

// Saves the client's session in its credential store, unless the store already holds it as
// this client last saved it: a restore that changes nothing writes nothing.
LsResult<void> save_client_session(GravitClient& client, const UserSession& session);

// The launcher's bearer token for the site API, read from the configuration (its default when
// that does not load) on every call, so that a changed setting applies without a restart.
std::string configured_bearer_token();

// The "restore" request's own fields. The method id goes under both spellings: stock servers
// read "authId", ours "auth_id".
nlohmann::json restore_fields(const UserSession& session);

// What a "restore" reply's "userInfo" may replace.
struct UserInfoParts {
    bool identity = false;  // username and uuid from "playerProfile"
    bool oauth = false;     // the token pair, taken as sent
};
// A copy of `base` with the members of `info` that are present and of the right type.
UserSession merge_user_info(const UserSession& base, const nlohmann::json& info,
                            UserInfoParts parts);

}  // namespace quorvane::gravit
