#pragma once
// Where the site API commands find the player's access token: the LaunchServer client's session,
// the credential store, the older session file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "auth_http/access_token.hpp"
#include "lib/app_state.hpp"
#include "platform/credential_store.hpp"

namespace quorvane::lib {

class ClientSessionSource final : public auth_http::SessionSource {
public:
    ClientSessionSource(std::shared_ptr<GravitLock> gravit,
                        std::shared_ptr<platform::CredentialStore> store)
        : gravit_(std::move(gravit)), store_(std::move(store)) {}
    std::filesystem::path data_dir() override;
    runtime::Task<std::optional<std::string>> held_access_token() override;
    LsResult<std::optional<UserSession>> load_session() override;
    LsResult<std::optional<UserSession>> load_saved_session(
        const std::filesystem::path& dir) override;

private:
    std::shared_ptr<GravitLock> gravit_;
    std::shared_ptr<platform::CredentialStore> store_;
};

}  // namespace quorvane::lib
