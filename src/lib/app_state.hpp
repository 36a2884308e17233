#pragma once
// The managed application state shared by every command and task, created once at start-up.
#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/sync.hpp"

namespace quorvane::gravit {
struct GravitClient;
}

namespace quorvane::platform {
class CredentialStore;
}

namespace quorvane::lib {

using GravitLock = runtime::AsyncMutex<gravit::GravitClient>;
using GamePidLock = runtime::AsyncMutex<std::optional<std::uint32_t>>;

struct AppState {
    // Where the signed-in session is kept between runs; declared first so that it outlives the
    // client, which writes to it.
    std::shared_ptr<platform::CredentialStore> credentials;
    // The outer lock of the LaunchServer link, held across its network work.
    std::shared_ptr<GravitLock> gravit;
    // The running game's process id, when there is one.
    std::shared_ptr<GamePidLock> game_pid;
};

}  // namespace quorvane::lib
