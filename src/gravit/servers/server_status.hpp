#pragma once
// The home screen's status panel: whether the LaunchServer link comes up, and what the game
// server answers to the server list ping.
#include <cstdint>
#include <memory>
#include <string>

#include "gravit/client/gravit_client.hpp"
#include "gravit/mc_ping/ping_client.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"
#include "runtime/sync.hpp"

namespace quorvane::gravit {

struct ServerStatus {
    bool online = false;
    bool game_online = false;
    std::uint32_t players = 0;
    std::uint32_t max_players = 1;
    std::uint32_t ping_ms = 0;
    float tps = 0.0f;
    std::string version;
    std::string region;
};

// The version shown when neither the server nor a profile names one.
inline constexpr std::string_view fallback_game_version = "1.20.1";

// Never fails. The link's lock is held only while the target is chosen from the link's state;
// the ping itself runs after it has been released.
runtime::Task<ServerStatus> gravit_get_server_status(
    std::shared_ptr<runtime::AsyncMutex<GravitClient>> gravit, PingLimits limits = {});

}  // namespace quorvane::gravit

namespace quorvane::json {

template <>
struct RecordTraits<gravit::ServerStatus> {
    using S = gravit::ServerStatus;
    static constexpr std::string_view name = "ServerStatus";
    static constexpr auto fields =
        std::make_tuple(field("online", &S::online), field("game_online", &S::game_online),
                        field("players", &S::players), field("max_players", &S::max_players),
                        field("ping_ms", &S::ping_ms), field("tps", &S::tps),
                        field("version", &S::version), field("region", &S::region));
};

}  // namespace quorvane::json
