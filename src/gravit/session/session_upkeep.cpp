#include "gravit/session/session_upkeep.hpp"

#include <fmt/format.h>

#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "gravit/gravit_log.hpp"
#include "session_store/session_store.hpp"

namespace quorvane::gravit {

using runtime::Task;

std::string configured_bearer_token() {
    config::migrate_legacy_layout();
    auto loaded = config::load_config(config::launcher_data_dir());
    return loaded ? loaded->gravit_bearer_token : config::default_config().gravit_bearer_token;
}

LsResult<void> save_client_session(GravitClient& client, const UserSession& session) {
    if (client.saved_session &&
        session_store::same_stored_session(*client.saved_session, session)) {
        return Ok{};
    }
    auto saved = session_store::save_session(*client.credentials, session);
    if (saved) {
        client.saved_session = clone_session(session);
    } else {
        client.saved_session.reset();
    }
    return saved;
}

nlohmann::json restore_fields(const UserSession& session) {
    nlohmann::json fields = nlohmann::json::object();
    fields["accessToken"] = session.accessToken;
    fields["auth_id"] = session.authId;
    fields["authId"] = session.authId;
    fields["needUserInfo"] = true;
    return fields;
}

UserSession merge_user_info(const UserSession& base, const nlohmann::json& info,
                            UserInfoParts parts) {
    UserSession next = clone_session(base);
    if (!info.is_object()) return next;
    if (auto it = info.find("accessToken"); it != info.end() && it->is_string()) {
        next.accessToken = it->get<std::string>();
    }
    if (parts.identity) {
        if (auto profile = info.find("playerProfile");
            profile != info.end() && profile->is_object()) {
            if (auto it = profile->find("username"); it != profile->end() && it->is_string()) {
                next.username = it->get<std::string>();
            }
            if (auto it = profile->find("uuid"); it != profile->end() && it->is_string()) {
                next.uuid = it->get<std::string>();
            }
        }
    }
    if (parts.oauth) {
        if (auto it = info.find("oauth"); it != info.end()) {
            // An unreadable pair keeps the old one.
            if (auto pair = oauth_token_from_value(*it)) next.oauth = std::move(*pair);
        }
    }
    return next;
}

namespace {

// The renewal's wording, filled with the text form of the restore error that stands.
LaunchServerError restore_failure(const std::string& restore_error) {
    return LaunchServerError::auth(fmt::format(
        "Сессия на LaunchServer не восстановлена: {}. Выйдите и войдите снова.", restore_error));
}

UserSession with_new_pair(const UserSession& base, const OAuthToken& pair) {
    UserSession next = clone_session(base);
    next.accessToken = pair.accessToken;
    next.oauth = pair;
    return next;
}

// A new token pair from the site API, its count-down started at receipt.
Task<LsResult<OAuthToken>> renew_pair(GravitClient& client, std::string bearer_token,
                                      std::string refresh_token) {
    if (!client.token_renewal) {
        co_return fail(LaunchServerError::http("no token renewal for the site API"));
    }
    auto renewed = co_await client.token_renewal->renew(std::move(bearer_token),
                                                        std::move(refresh_token));
    if (!renewed) co_return fail(std::move(renewed).error());
    OAuthToken pair = std::move(*renewed);
    start_validity(pair);
    co_return pair;
}

// The renewal after a refused restore: true only when a new pair is in the client and saved.
Task<bool> renew_after_refusal(GravitClient& client) {
    if (!client.session) co_return false;
    UserSession copy = clone_session(*client.session);
    if (!copy.oauth || !copy.oauth->refreshToken) co_return false;
    std::string bearer = configured_bearer_token();
    if (bearer.empty()) co_return false;
    std::string refresh_token = *copy.oauth->refreshToken;
    auto renewed = co_await renew_pair(client, std::move(bearer), std::move(refresh_token));
    if (!renewed) co_return false;
    UserSession next = with_new_pair(copy, *renewed);
    client.session = clone_session(next);
    co_return static_cast<bool>(save_client_session(client, next));
}

}  // namespace

Task<LsResult<void>> ensure_authenticated(GravitClient& client) {
    auto connected = co_await ensure_connected(client);
    if (!connected) co_return fail(std::move(connected).error());
    if (!client.session) co_return fail(LaunchServerError::auth(std::string(not_signed_in_text)));

    UserSession current = clone_session(*client.session);
    auto first = co_await restore_session(client, std::move(current));
    if (first) co_return Ok{};
    const std::string first_error = first.error().text();
    gravit_log(fmt::format("restore failed ({}); forcing token refresh", first_error));

    const bool renewed = co_await renew_after_refusal(client);
    if (!renewed || !client.session) co_return fail(restore_failure(first_error));
    UserSession renewed_session = clone_session(*client.session);
    auto second = co_await restore_session(client, std::move(renewed_session));
    if (second) co_return Ok{};
    co_return fail(restore_failure(second.error().text()));
}

Task<LsResult<void>> restore_session(GravitClient& client, UserSession session) {
    nlohmann::json fields = restore_fields(session);
    auto reply = co_await ws_request(*client.ws, "restore", std::move(fields));
    if (!reply) co_return fail(std::move(reply).error());
    auto info = reply->find("userInfo");
    if (!reply->is_object() || info == reply->end()) co_return Ok{};
    UserSession next = merge_user_info(session, *info, {.identity = true, .oauth = true});
    client.session = clone_session(next);
    // The server has accepted the session; a store that refuses it only costs the next start.
    (void)save_client_session(client, next);
    co_return Ok{};
}

Task<LsResult<bool>> refresh_session(GravitClient& client, std::string bearer_token) {
    if (!client.session) co_return false;
    UserSession current = clone_session(*client.session);
    if (!current.oauth) co_return false;
    if (remaining_validity(*current.oauth) >= refresh_threshold_seconds) co_return false;

    if (!bearer_token.empty() && current.oauth->refreshToken) {
        std::string refresh_token = *current.oauth->refreshToken;
        auto renewed = co_await renew_pair(client, std::move(bearer_token), std::move(refresh_token));
        if (renewed) {
            UserSession next = with_new_pair(current, *renewed);
            client.session = clone_session(next);
            auto saved = save_client_session(client, next);
            if (!saved) co_return fail(std::move(saved).error());
            co_return true;
        }
    }

    auto connected = co_await ensure_connected(client);
    if (!connected) co_return fail(std::move(connected).error());
    nlohmann::json fields = restore_fields(current);
    auto reply = co_await ws_request(*client.ws, "restore", std::move(fields));
    if (!reply || !reply->is_object()) co_return false;
    auto info = reply->find("userInfo");
    if (info == reply->end()) co_return false;
    UserSession next = merge_user_info(current, *info, {.identity = false, .oauth = true});
    client.session = clone_session(next);
    auto saved = save_client_session(client, next);
    if (!saved) co_return fail(std::move(saved).error());
    co_return true;
}

}  // namespace quorvane::gravit
