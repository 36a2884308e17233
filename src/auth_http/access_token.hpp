#pragma once
// The bearer token for the site API commands: the one the page passed, else the signed-in
// session's.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

inline constexpr std::string_view session_expired_text = "Сессия истекла. Войдите снова.";

// Where a session may be found, from the newest to the oldest place.
class SessionSource {
public:
    virtual ~SessionSource() = default;
    // Runs the legacy migration and names the data directory.
    virtual std::filesystem::path data_dir() = 0;
    // The access token of the session the LaunchServer client holds, copied under the
    // client-state lock; none when it holds no session.
    virtual runtime::Task<std::optional<std::string>> held_access_token() = 0;
    // The session in the credential store.
    virtual LsResult<std::optional<UserSession>> load_session() = 0;
    // The credential store, else the older session file (imported into the store).
    virtual LsResult<std::optional<UserSession>> load_saved_session(
        const std::filesystem::path& dir) = 0;
};

// The trimmed argument when it is not blank (nothing else is consulted), else the access token
// of the session in memory, in the credential store or in the older session file; else fails
// with `session_expired_text`.
runtime::Task<Result<std::string, std::string>> resolve_access_token(SessionSource& source,
                                                                     std::string access_token);

}  // namespace quorvane::auth_http
