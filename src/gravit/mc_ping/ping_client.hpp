#pragma once
// The Minecraft server list ping over plain TCP: handshake and status request, the status
// response, then one ping and its pong. Every wait is bounded; nothing here fails.
#include <chrono>
#include <cstdint>
#include <string>

#include "gravit/mc_ping/packets.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::gravit {

struct PingLimits {
    // Name lookup and connect together.
    std::chrono::milliseconds connect{5000};
    // Each byte of a packet's length, and then the whole packet body.
    std::chrono::milliseconds read{3000};
};

struct PingOutcome {
    // The server answered the status request with a packet (parsed or not).
    bool game_online = false;
    StatusReport report;
    // Whole milliseconds from the ping's write to the pong; 0 without a pong.
    std::uint32_t ping_ms = 0;
};

runtime::Task<PingOutcome> ping_game_server(std::string host, std::uint16_t port,
                                            PingLimits limits = {});

}  // namespace quorvane::gravit
