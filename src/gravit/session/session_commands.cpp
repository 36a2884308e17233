#include "gravit/session/session_commands.hpp"

#include "config/data_dir.hpp"
#include "discord/presence.hpp"
#include "gravit/session/session_upkeep.hpp"
#include "platform/files.hpp"
#include "session_store/session_store.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using runtime::Task;

// Above this an "auth" reply's expiry is a moment in Unix milliseconds, not seconds left.
constexpr std::int64_t millis_expiry_floor = 1'000'000'000'000;

std::optional<AuthMethod> auth_method_entry(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return std::nullopt;
    AuthMethod method{name->get<std::string>(), {}};
    auto display = element.find("displayName");
    method.name =
        display != element.end() && display->is_string() ? display->get<std::string>() : method.id;
    return method;
}

LsResult<UserSession> parse_auth_result(nlohmann::json reply, const std::string& auth_id) {
    if (!reply.is_object() || !reply.contains("playerProfile")) {
        return fail(LaunchServerError::auth("No playerProfile"));
    }
    auto profile = player_profile_from_value(reply.at("playerProfile"));
    if (!profile) return fail(LaunchServerError::json(profile.error().message));
    auto token = reply.find("accessToken");
    if (token == reply.end() || !token->is_string()) {
        return fail(LaunchServerError::auth("No accessToken"));
    }
    UserSession session{std::move(profile->username), std::move(profile->uuid),
                        token->get<std::string>(), auth_id, std::nullopt};
    if (auto oauth = reply.find("oauth"); oauth != reply.end()) {
        // A pair that does not read leaves the session without one.
        if (auto pair = oauth_token_from_value(*oauth)) session.oauth = std::move(*pair);
    }
    if (session.oauth && session.oauth->expire > millis_expiry_floor) {
        const std::int64_t now = unix_now();
        // Both are non-negative, so the difference stays in range.
        session.oauth->expire = session.oauth->expire / 1000 - now;
        start_validity(*session.oauth, now);
    }
    return session;
}

LsResult<std::optional<UserSession>> load_saved_session(platform::CredentialStore& store,
                                                        const fs::path& dir) {
    auto stored = session_store::load_session(store);
    if (!stored) return stored;
    if (*stored) return stored;
    return session_store::import_session_file(store, dir);
}

UserSession session_for_page(const UserSession& session) {
    UserSession out = clone_session(session);
    if (out.oauth) out.oauth->refreshToken.reset();
    return out;
}

namespace {

nlohmann::json auth_fields(const std::string& login, const std::string& password,
                           const std::string& auth_id) {
    nlohmann::json fields = nlohmann::json::object();
    fields["login"] = login;
    fields["password"] = {{"password", password}, {"type", "plain"}};
    fields["auth_id"] = auth_id;
    fields["getSession"] = false;
    fields["authType"] = "CLIENT";
    return fields;
}

nlohmann::json exit_fields() {
    nlohmann::json fields = nlohmann::json::object();
    fields["reason"] = "CLIENT";
    return fields;
}

fs::path located_data_dir() {
    config::migrate_legacy_layout();
    return config::launcher_data_dir();
}

}  // namespace

Task<Result<std::vector<AuthMethod>, std::string>> gravit_get_auth_methods(
    std::shared_ptr<GravitLock> gravit) {
    auto client = co_await gravit->lock();
    auto connected = co_await ensure_connected(*client);
    if (!connected) co_return fail(connected.error().text());
    nlohmann::json no_fields = nlohmann::json::object();
    auto reply = co_await ws_request(*client->ws, "getAvailabilityAuth", std::move(no_fields));
    if (!reply) co_return fail(reply.error().text());
    auto list = reply->is_object() ? reply->find("list") : reply->end();
    if (!reply->is_object() || list == reply->end() || !list->is_array()) {
        co_return fail(LaunchServerError::auth("Invalid auth list").text());
    }
    std::vector<AuthMethod> methods;
    for (const auto& element : *list) {
        if (auto method = auth_method_entry(element)) methods.push_back(std::move(*method));
    }
    co_return methods;
}

Task<Result<UserSession, std::string>> gravit_login(std::shared_ptr<GravitLock> gravit,
                                                    std::string login, std::string password,
                                                    std::string auth_id) {
    auto client = co_await gravit->lock();
    // Every sign-in starts on a fresh connection with a fresh launcher handshake.
    co_await ws_close(*client->ws);
    auto connected = co_await ensure_connected(*client);
    if (!connected) co_return fail(connected.error().text());
    nlohmann::json fields = auth_fields(login, password, auth_id);
    auto reply = co_await ws_request(*client->ws, "auth", std::move(fields));
    if (!reply) co_return fail(reply.error().text());
    auto session = parse_auth_result(std::move(*reply), auth_id);
    if (!session) co_return fail(session.error().text());
    client->session = clone_session(*session);
    auto saved = save_client_session(*client, *session);
    if (!saved) co_return fail(saved.error().text());
    co_return session_for_page(*session);
}

Task<Result<Ok, std::string>> gravit_import_legacy_session(std::shared_ptr<GravitLock> gravit,
                                                           platform::CredentialStore& store,
                                                           UserSession session) {
    // The pair counts down from its import, as from a sign-in.
    if (session.oauth) start_validity(*session.oauth);
    auto saved = session_store::save_session(store, session);
    if (!saved) co_return fail(saved.error().text());
    auto client = co_await gravit->lock();
    client->session = std::move(session);
    client->saved_session.reset();  // written past the client
    co_return Ok{};
}

Task<Result<Ok, std::string>> gravit_logout(std::shared_ptr<GravitLock> gravit,
                                            discord::DiscordPresence* presence) {
    // The presence's own lock is released before the client-state lock is taken.
    if (presence) discord::discord_clear_presence(*presence);
    auto client = co_await gravit->lock();
    const fs::path dir = located_data_dir();
    if (co_await ws_is_connected(*client->ws)) {
        nlohmann::json fields = exit_fields();
        // The server's answer does not matter: the player is signed out either way.
        (void)co_await ws_request(*client->ws, "exit", std::move(fields));
    }
    client->session.reset();
    client->saved_session.reset();
    auto removed = session_store::delete_session(*client->credentials);
    if (!removed) co_return fail(removed.error().text());
    const fs::path legacy = dir / "session.json";
    if (platform::path_exists(legacy)) {
        std::error_code ec;
        fs::remove(legacy, ec);
    }
    co_await ws_close(*client->ws);
    co_return Ok{};
}

Task<std::optional<UserSession>> gravit_get_session(std::shared_ptr<GravitLock> gravit) {
    auto client = co_await gravit->lock();
    if (!client->session) co_return std::nullopt;
    co_return session_for_page(*client->session);
}

}  // namespace quorvane::gravit
