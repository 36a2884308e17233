#include "gravit/session/restore_at_startup.hpp"

#include <glib.h>

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "config/data_dir.hpp"
#include "gravit/gravit_log.hpp"
#include "gravit/session/session_upkeep.hpp"
#include "session_store/session_store.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using runtime::Task;

namespace {

constexpr std::array<std::string_view, 9> rejection_phrases = {
    "wrongpassword", "wrong password", "invalid token",     "token expired",  "access token expired",
    "banned",        "permission denied", "user not found", "authreject",
};

// Full Unicode lower-casing (glib), so that capitals of any script match.
std::string unicode_lower(const std::string& text) {
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out = lowered ? lowered : text;
    g_free(lowered);
    return out;
}

}  // namespace

bool is_auth_rejection(const LaunchServerError& error) {
    const std::string text = unicode_lower(error.text());
    for (auto phrase : rejection_phrases) {
        if (text.find(phrase) != std::string::npos) return true;
    }
    return false;
}

Task<LsResult<std::optional<UserSession>>> restore_saved_session(GravitClient& client,
                                                                 platform::CredentialStore& store,
                                                                 fs::path dir) {
    auto saved = load_saved_session(store, dir);
    if (!saved) co_return fail(std::move(saved).error());
    if (!*saved) co_return std::optional<UserSession>{};
    UserSession session = std::move(**saved);

    auto connected = co_await ensure_connected(client);
    if (!connected) co_return fail(std::move(connected).error());
    nlohmann::json fields = restore_fields(session);
    auto reply = co_await ws_request(*client.ws, "restore", std::move(fields));
    if (!reply) {
        const LaunchServerError& e = reply.error();
        if (is_auth_rejection(e)) {
            gravit_log(fmt::format("restore rejected auth: {}", e.text()));
            client.session.reset();
            client.saved_session.reset();
            (void)session_store::delete_session(store);
            co_return std::optional<UserSession>{};
        }
        gravit_log(fmt::format("restore transient failure, keeping session: {}", e.text()));
        client.session = clone_session(session);
        co_return std::optional<UserSession>(std::move(session));
    }
    auto info = reply->is_object() ? reply->find("userInfo") : reply->end();
    if (!reply->is_object() || info == reply->end()) {
        client.session = clone_session(session);
        co_return std::optional<UserSession>(std::move(session));
    }
    // The token pair stays the saved one: a renewal, if due, follows separately.
    UserSession merged = merge_user_info(session, *info, {.identity = true, .oauth = false});
    client.session = clone_session(merged);
    client.saved_session.reset();
    auto stored = session_store::save_session(store, merged);
    if (!stored) co_return fail(std::move(stored).error());
    if (&store == client.credentials) client.saved_session = clone_session(merged);
    co_return std::optional<UserSession>(std::move(merged));
}

Task<std::optional<UserSession>> gravit_restore_session(std::shared_ptr<GravitLock> gravit,
                                                        platform::CredentialStore& store,
                                                        SessionRefreshed on_refreshed) {
    auto client = co_await gravit->lock();
    config::migrate_legacy_layout();
    const fs::path dir = config::launcher_data_dir();
    std::string bearer_token = configured_bearer_token();

    auto outcome = co_await restore_saved_session(*client, store, dir);
    if (!outcome) {
        // No connection, or the merged session could not be saved: the saved one stands.
        auto again = load_saved_session(store, dir);
        if (!again || !*again) co_return std::nullopt;
        client->session = clone_session(**again);
        co_return session_for_page(**again);
    }
    if (!*outcome) co_return std::nullopt;

    const UserSession restored = std::move(**outcome);
    auto refreshed = co_await refresh_session(*client, std::move(bearer_token));
    if (refreshed && *refreshed && client->session) {
        const UserSession current = session_for_page(*client->session);
        if (on_refreshed) on_refreshed(current);
        co_return current;
    }
    co_return session_for_page(restored);
}

}  // namespace quorvane::gravit
