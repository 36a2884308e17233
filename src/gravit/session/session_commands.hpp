#pragma once
// Sign-in, sign-out and the session the page asks about. Each command answers its result or the
// one error text the page sorts by phrase (the text form of the link's error, letter for
// letter).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "gravit/client/gravit_client.hpp"
#include "shared/user_session.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"
#include "runtime/sync.hpp"

namespace quorvane::discord {
class DiscordPresence;
}

namespace quorvane::gravit {

using GravitLock = runtime::AsyncMutex<GravitClient>;

// One sign-in method the LaunchServer offers.
struct AuthMethod {
    std::string id;    // what the page sends back as `authId`
    std::string name;  // shown to the player
};

// The "list" element as a method; none when its "name" is not a string.
std::optional<AuthMethod> auth_method_entry(const nlohmann::json& element);
// The session an "auth" reply grants. An OAuth expiry given as Unix milliseconds becomes the
// seconds left.
LsResult<UserSession> parse_auth_result(nlohmann::json reply, const std::string& auth_id);
// The credential store, else the older `session.json` of `dir` (moved into the store).
LsResult<std::optional<UserSession>> load_saved_session(platform::CredentialStore& store,
                                                        const std::filesystem::path& dir);
// The session as the page may see it: the refresh token stays native.
UserSession session_for_page(const UserSession& session);

runtime::Task<Result<std::vector<AuthMethod>, std::string>> gravit_get_auth_methods(
    std::shared_ptr<GravitLock> gravit);
runtime::Task<Result<UserSession, std::string>> gravit_login(std::shared_ptr<GravitLock> gravit,
                                                             std::string login,
                                                             std::string password,
                                                             std::string auth_id);
// Saves the page's session (before any lock), then makes it the client's.
runtime::Task<Result<Ok, std::string>> gravit_import_legacy_session(
    std::shared_ptr<GravitLock> gravit, platform::CredentialStore& store, UserSession session);
// Clears the presence, tells the server, forgets the session in memory, in the store and in
// `session.json`, then closes the connection. `presence` may be none (no presence managed).
runtime::Task<Result<Ok, std::string>> gravit_logout(std::shared_ptr<GravitLock> gravit,
                                                     discord::DiscordPresence* presence);
runtime::Task<std::optional<UserSession>> gravit_get_session(std::shared_ptr<GravitLock> gravit);

}  // namespace quorvane::gravit

namespace quorvane::json {

template <>
struct RecordTraits<gravit::AuthMethod> {
    static constexpr std::string_view name = "AuthMethod";
    static constexpr auto fields = std::make_tuple(field("id", &gravit::AuthMethod::id),
                                                   field("name", &gravit::AuthMethod::name));
};

}  // namespace quorvane::json
