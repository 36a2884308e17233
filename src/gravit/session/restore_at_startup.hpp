#pragma once
// The start-up restore: the player who was signed in when the launcher last ran, presented to
// the LaunchServer again. A session the server refuses for good is dropped; one it cannot be
// asked about is kept.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "gravit/session/session_commands.hpp"

namespace quorvane::gravit {

// Called with the new session (as the page may see it) when the renewal replaced it.
using SessionRefreshed = std::function<void(const UserSession&)>;

// The restored session (as the page may see it) or none; never fails.
runtime::Task<std::optional<UserSession>> gravit_restore_session(
    std::shared_ptr<GravitLock> gravit, platform::CredentialStore& store,
    SessionRefreshed on_refreshed);

// Presents the saved session; the caller holds the client-state lock.
runtime::Task<LsResult<std::optional<UserSession>>> restore_saved_session(
    GravitClient& client, platform::CredentialStore& store, std::filesystem::path dir);

// Whether the server's refusal means the stored session is no good any more (wrong password,
// expired or revoked token, banned, unknown user), rather than a passing fault.
bool is_auth_rejection(const LaunchServerError& error);

}  // namespace quorvane::gravit
