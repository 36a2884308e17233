#pragma once
// The signed-in session kept between runs in the user's credential store, and the one-time
// import of the older `session.json`.
#include <filesystem>
#include <optional>
#include <string_view>

#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"
#include "platform/credential_store.hpp"

namespace quorvane::session_store {

inline constexpr std::string_view session_service = "com.quorvane.launcher";
inline constexpr std::string_view session_account = "user_session";

// None when nothing is stored or the stored text is not a valid session (it is left in place).
LsResult<std::optional<UserSession>> load_session(platform::CredentialStore& store);
LsResult<void> save_session(platform::CredentialStore& store, const UserSession& session);
// A missing entry counts as deleted.
LsResult<void> delete_session(platform::CredentialStore& store);
// Moves `session.json` of `folder` into the store and deletes the file; none without a file.
LsResult<std::optional<UserSession>> import_session_file(platform::CredentialStore& store,
                                                         const std::filesystem::path& folder);

}  // namespace quorvane::session_store
