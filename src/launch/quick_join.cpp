/*
 * Chooses the server to join and writes it in the form that the game version accepts. A server
 * named by the profile outranks the configured one, and a zero port is replaced whichever source
 * is used.
 */
#include "launch/quick_join.hpp"

#include <charconv>

#include "common/text.hpp"

namespace quorvane::launch {

namespace {

std::uint16_t port_or_default(std::uint16_t port) {
    return port == 0 ? default_game_port : port;
}

// A whole piece of decimal digits, or none.
std::optional<unsigned long> version_number(std::string_view piece) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Parsing stops at the first non-digit, so the end must be reached: "20" gives 20, while
    // "20w14a", an empty piece or an overflow gives none.
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<JoinTarget> profile_server(const gravit::ClientProfile& profile) {
    // Servers without an address are skipped, not treated as the end of the search.
    for (const auto& s : profile.servers) {
        if (!s.serverAddress.empty())
            return JoinTarget{s.serverAddress, port_or_default(s.serverPort)};
    }
    if (profile.server && !profile.server->serverAddress.empty()) {
        return JoinTarget{profile.server->serverAddress,
                          port_or_default(profile.server->serverPort)};
    }
    return std::nullopt;
}

std::optional<JoinTarget> server_address(const gravit::ClientProfile& profile,
                                         std::string_view game_server_host,
                                         std::uint16_t game_server_port) {
    if (auto own = profile_server(profile)) return own;
    const auto host = trim(game_server_host);
    if (host.empty()) return std::nullopt;
    return JoinTarget{std::string(host), port_or_default(game_server_port)};
}

void quick_play_args(std::vector<std::string>& args, const JoinTarget& target,
                     std::string_view game_version) {
    // "1.20.1" gives major 1 and minor 20, so quick play; "1.7.10" gives minor 7, so "--server".
    // An unreadable major counts as 0 and also takes the older form.
    const auto dot = game_version.find('.');
    const auto major = version_number(game_version.substr(0, dot)).value_or(0);
    std::optional<unsigned long> minor;
    if (dot != std::string_view::npos) {
        auto rest = game_version.substr(dot + 1);
        minor = version_number(rest.substr(0, rest.find('.')));
    }
    const std::string port = std::to_string(target.port);
    if (major > 1 || (major == 1 && minor && *minor >= 20)) {
        args.push_back("--quickPlayMultiplayer");
        args.push_back(target.host + ":" + port);
    } else {
        args.insert(args.end(), {"--server", target.host, "--port", port});
    }
}

}  // namespace quorvane::launch
