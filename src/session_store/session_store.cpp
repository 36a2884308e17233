#include "session_store/session_store.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace quorvane::session_store {

namespace fs = std::filesystem;

LsResult<std::optional<UserSession>> load_session(platform::CredentialStore& store) {
    auto secret = store.read(session_service, session_account);
    if (!secret) return fail(LaunchServerError::io(secret.error()));
    if (!*secret) return std::optional<UserSession>{};
    auto session = parse_user_session((*secret)->text);
    if (!session) return std::optional<UserSession>{};  // a damaged entry counts as none
    // The stored `expire` is what was left when the entry was written: the time left counts
    // from then, not from this load.
    if (session->oauth && (*secret)->modified) {
        start_validity(*session->oauth, std::min(*(*secret)->modified, unix_now()));
    }
    return std::optional<UserSession>(std::move(*session));
}

LsResult<void> save_session(platform::CredentialStore& store, const UserSession& session) {
    // `expire` is stored as the time left now, so that the entry's own date is its receipt.
    UserSession stored = clone_session(session);
    if (stored.oauth && stored.oauth->valid_until) {
        stored.oauth->expire = remaining_validity(*stored.oauth);
    }
    auto written = store.write(session_service, session_account, write_user_session(stored));
    if (!written) return fail(LaunchServerError::io(written.error()));
    return Ok{};
}

bool same_stored_session(const UserSession& stored, const UserSession& next) {
    if (stored.username != next.username || stored.uuid != next.uuid ||
        stored.accessToken != next.accessToken || stored.authId != next.authId ||
        stored.oauth.has_value() != next.oauth.has_value()) {
        return false;
    }
    if (!stored.oauth) return true;
    const OAuthToken& a = *stored.oauth;
    const OAuthToken& b = *next.oauth;
    if (a.accessToken != b.accessToken || a.refreshToken != b.refreshToken) return false;
    if (a.valid_until && b.valid_until) {
        const std::int64_t x = *a.valid_until, y = *b.valid_until;
        return x == y || (x < y && y - 1 == x) || (y < x && x - 1 == y);
    }
    return !a.valid_until && !b.valid_until && a.expire == b.expire;
}

LsResult<void> delete_session(platform::CredentialStore& store) {
    auto removed = store.remove(session_service, session_account);
    if (!removed) return fail(LaunchServerError::io(removed.error()));
    return Ok{};
}

LsResult<std::optional<UserSession>> import_session_file(platform::CredentialStore& store,
                                                         const fs::path& folder) {
    const fs::path path = folder / "session.json";
    if (!platform::path_exists(path)) return std::optional<UserSession>{};
    auto text = platform::read_whole_file(path);
    if (!text) return fail(LaunchServerError::io(text.error()));
    if (!is_valid_utf8(*text)) return fail(LaunchServerError::io(std::string(invalid_utf8_text)));
    auto session = parse_user_session(*text);
    if (!session) return fail(LaunchServerError::json(session.error()));
    QV_TRY_VOID(save_session(store, *session));
    std::error_code ec;
    fs::remove(path, ec);  // a failed removal only means the file is imported again later
    return std::optional<UserSession>(std::move(*session));
}

}  // namespace quorvane::session_store
