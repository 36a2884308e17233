#include "gravit/servers/server_status.hpp"

#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "gravit/profile/profile_list.hpp"
#include "gravit/servers/server_entries.hpp"
#include "gravit/session/session_upkeep.hpp"

namespace quorvane::gravit {

namespace {

struct PingTarget {
    std::string host;
    std::uint16_t port = 25565;
    std::string fallback_version;
    std::string region;
};

config::LauncherConfig current_config() {
    config::migrate_legacy_layout();
    auto loaded = config::load_config(config::launcher_data_dir());
    return loaded ? std::move(*loaded) : config::default_config();
}

// The first profile's first server with an address, else its single server, else the
// configured game server.
PingTarget choose_target(const std::vector<ClientProfile>& profiles,
                         const config::LauncherConfig& config) {
    PingTarget t{config.game_server_host, port_or_default(config.game_server_port),
                 std::string(fallback_game_version), config.region};
    if (profiles.empty()) return t;
    const auto& first = profiles.front();
    if (!first.version.empty()) t.fallback_version = first.version;
    const ProfileServer* chosen = nullptr;
    for (const auto& s : first.servers) {
        if (!s.serverAddress.empty()) {
            chosen = &s;
            break;
        }
    }
    if (!chosen && first.server && !first.server->serverAddress.empty()) chosen = &*first.server;
    if (chosen) {
        t.host = chosen->serverAddress;
        t.port = port_or_default(chosen->serverPort);
    }
    return t;
}

// Steps under the link's lock: the configuration applied, the link tried, the profiles
// fetched when none are known yet, and the target chosen. Every error is dropped.
runtime::Task<std::pair<bool, PingTarget>> link_and_target(
    std::shared_ptr<runtime::AsyncMutex<GravitClient>> gravit) {
    const auto config = current_config();
    auto client = co_await gravit->lock();
    apply_gravit_config(*client, config);
    auto connected = co_await ensure_connected(*client);
    const bool online = static_cast<bool>(connected);
    if (online) {
        (void)co_await ensure_authenticated(*client);
        if (client->profiles.empty()) (void)co_await fetch_profiles(*client);
    }
    co_return std::pair{online, choose_target(client->profiles, config)};
}

}  // namespace

runtime::Task<ServerStatus> gravit_get_server_status(
    std::shared_ptr<runtime::AsyncMutex<GravitClient>> gravit, PingLimits limits) {
    auto link = link_and_target(std::move(gravit));
    auto [online, target] = co_await std::move(link);
    auto exchange = ping_game_server(target.host, target.port, limits);
    auto ping = co_await std::move(exchange);

    ServerStatus status;
    status.online = online;
    status.game_online = ping.game_online;
    status.players = ping.report.players;
    status.max_players = ping.report.max_players == 0 ? 1 : ping.report.max_players;
    status.ping_ms = ping.ping_ms;
    status.tps = ping.game_online ? 20.0f : 0.0f;
    status.version = ping.report.version.empty() ? target.fallback_version : ping.report.version;
    status.region = target.region;
    co_return status;
}

}  // namespace quorvane::gravit
