#pragma once
// The signed-in session kept between runs in the user's credential store, and the one-time
// import of the older `session.json`.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/credential_store.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"

namespace quorvane::session_store {

inline constexpr std::string_view session_service = "com.quorvane.launcher";
inline constexpr std::string_view session_account = "user_session";

// None when nothing is stored or the stored text is not a valid session (it is left in place).
LsResult<std::optional<UserSession>> load_session(platform::CredentialStore& store);
LsResult<void> save_session(platform::CredentialStore& store, const UserSession& session);
// Whether a store holding `stored` would read back the same session after saving `next`: the
// same identity and tokens, and a pair that runs out within the same second or the next (the
// store itself keeps the time left to whole seconds).
bool same_stored_session(const UserSession& stored, const UserSession& next);
// A missing entry counts as deleted.
LsResult<void> delete_session(platform::CredentialStore& store);
// Moves `session.json` of `folder` into the store and deletes the file; none without a file.
LsResult<std::optional<UserSession>> import_session_file(platform::CredentialStore& store,
                                                         const std::filesystem::path& folder);

}  // namespace quorvane::session_store
