#include "gravit/mc_ping/packets.hpp"

#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "json/reader.hpp"

namespace quorvane::gravit {

namespace {

// A member's count: only a non-negative integer counts, kept to its low 32 bits.
std::uint32_t count_of(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned()) return 0;
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

const nlohmann::json* object_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

std::string varint(std::uint32_t value) {
    std::string out;
    do {
        std::uint8_t group = value & 0x7F;
        value >>= 7;
        if (value != 0) group |= 0x80;
        out += static_cast<char>(group);
    } while (value != 0);
    return out;
}

std::optional<VarIntRead> read_varint(std::string_view bytes) {
    VarIntRead out;
    for (std::size_t i = 0; i < 5 && i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        out.value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            out.length = i + 1;
            return out;
        }
    }
    return std::nullopt;
}

std::string frame_packet(std::uint32_t id, std::string_view data) {
    std::string body = varint(id);
    body += data;
    return varint(static_cast<std::uint32_t>(body.size())) + body;
}

std::string build_handshake_packet(std::string_view host, std::uint16_t port) {
    std::string data = varint(ping_protocol_version);
    data += varint(static_cast<std::uint32_t>(host.size()));
    data += host;
    data += static_cast<char>(port >> 8);
    data += static_cast<char>(port & 0xFF);
    data += varint(1);
    return frame_packet(0, data);
}

StatusReport parse_status_response(std::string_view packet) {
    auto id = read_varint(packet);
    if (!id || id->value != 0) return {};
    packet.remove_prefix(id->length);
    auto length = read_varint(packet);
    if (!length) return {};
    packet.remove_prefix(length->length);
    if (length->value == 0 || length->value > packet.size()) return {};
    const auto text = packet.substr(0, static_cast<std::size_t>(length->value));
    if (!is_valid_utf8(text)) return {};
    auto value = json::parse_value(text);
    if (!value || !value->is_object()) return {};

    StatusReport out;
    if (const auto* players = object_member(*value, "players")) {
        out.players = count_of(*players, "online");
        out.max_players = count_of(*players, "max");
    }
    if (const auto* version = object_member(*value, "version")) {
        auto name = version->find("name");
        if (name != version->end() && name->is_string()) out.version = name->get<std::string>();
    }
    return out;
}

}  // namespace quorvane::gravit
