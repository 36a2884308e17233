#include "lib/session_source.hpp"

#include "config/data_dir.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/session/session_commands.hpp"
#include "session_store/session_store.hpp"

namespace quorvane::lib {

namespace fs = std::filesystem;

fs::path ClientSessionSource::data_dir() {
    config::migrate_legacy_layout();
    return config::launcher_data_dir();
}

runtime::Task<std::optional<std::string>> ClientSessionSource::held_access_token() {
    auto client = co_await gravit_->lock();
    if (!client->session) co_return std::nullopt;
    co_return client->session->accessToken;
}

LsResult<std::optional<UserSession>> ClientSessionSource::load_session() {
    return session_store::load_session(*store_);
}

LsResult<std::optional<UserSession>> ClientSessionSource::load_saved_session(const fs::path& dir) {
    return gravit::load_saved_session(*store_, dir);
}

}  // namespace quorvane::lib
