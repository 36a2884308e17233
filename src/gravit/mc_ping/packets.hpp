#pragma once
// The Minecraft server list ping's packets: a VarInt length, a VarInt packet id, then the data.
// A VarInt carries seven bits per byte, low group first, the high bit set on all but the last.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::gravit {

// The protocol version the handshake announces.
inline constexpr std::uint32_t ping_protocol_version = 760;
// No packet of the status exchange is longer.
inline constexpr std::uint32_t max_ping_packet = 65536;

std::string varint(std::uint32_t value);

// A VarInt at the start of `bytes`: its value (up to 35 bits, so a negative 32-bit one reads as
// a large number) and its length; none when it is cut short or runs past five bytes.
struct VarIntRead {
    std::uint64_t value = 0;
    std::size_t length = 0;
};
std::optional<VarIntRead> read_varint(std::string_view bytes);

std::string frame_packet(std::uint32_t id, std::string_view data);
// Protocol 760, the host's bytes, the port high byte first, next state 1 (status).
std::string build_handshake_packet(std::string_view host, std::uint16_t port);

// What the status response reports; zeros and an empty version when it does not parse.
struct StatusReport {
    std::uint32_t players = 0;
    std::uint32_t max_players = 0;
    std::string version;

    bool operator==(const StatusReport&) const = default;
};
// `packet` is the packet id and data, without the length prefix.
StatusReport parse_status_response(std::string_view packet);

}  // namespace quorvane::gravit
