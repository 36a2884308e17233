#include "gravit/servers/server_entries.hpp"

#include <fmt/format.h>

namespace quorvane::gravit {

namespace {

std::string address_of(std::string_view host, std::uint16_t port) {
    return fmt::format("{}:{}", host, port_or_default(port));
}

}  // namespace

std::vector<ServerPair> server_entries(const ClientProfile& profile,
                                       const config::LauncherConfig& config) {
    std::vector<ServerPair> out;
    auto take = [&](const ProfileServer& s) {
        if (s.serverAddress.empty()) return;
        out.push_back(
            {s.name.empty() ? profile.title : s.name, address_of(s.serverAddress, s.serverPort)});
    };
    for (const auto& s : profile.servers) take(s);
    if (profile.server) take(*profile.server);
    if (out.empty() && !config.game_server_host.empty()) {
        out.push_back({profile.title.empty() ? std::string("Project Quorvane") : profile.title,
                       address_of(config.game_server_host, config.game_server_port)});
    }
    return out;
}

}  // namespace quorvane::gravit
