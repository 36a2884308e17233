#include "gravit/servers/nbt_writer.hpp"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "common/utf8.hpp"

namespace quorvane::gravit {

namespace {

enum Tag : char { End = 0, Byte = 1, String = 8, List = 9, Compound = 10 };

void put_u16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void put_3byte(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
}

// A length-prefixed string payload; `what` names the value in the refusal.
Result<void, std::string> put_text(std::string& out, std::string_view what, std::string_view text) {
    auto encoded = modified_utf8(text);
    if (!encoded) return fail(fmt::format("servers.dat: {} {}", what, encoded.error()));
    if (encoded->size() > std::numeric_limits<std::uint16_t>::max()) {
        return fail(fmt::format("servers.dat: {} is {} bytes long, more than the 65535 allowed",
                                what, encoded->size()));
    }
    put_u16(out, static_cast<std::uint16_t>(encoded->size()));
    out += *encoded;
    return Ok{};
}

// A named tag's head: its type, then its (ASCII) name.
void put_head(std::string& out, Tag tag, std::string_view name) {
    out += static_cast<char>(tag);
    put_u16(out, static_cast<std::uint16_t>(name.size()));
    out += name;
}

}  // namespace

Result<std::string, std::string> modified_utf8(std::string_view utf8) {
    if (!is_valid_utf8(utf8)) return fail(std::string("is not valid UTF-8"));
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead == 0) {
            out += "\xC0\x80";
            ++i;
        } else if (lead < 0xF0) {
            // One to three bytes: standard UTF-8 and modified UTF-8 agree.
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            out.append(utf8.substr(i, n));
            i += n;
        } else {
            std::uint32_t cp = lead & 0x07;
            for (std::size_t k = 1; k < 4; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            }
            cp -= 0x10000;
            put_3byte(out, 0xD800 | (cp >> 10));
            put_3byte(out, 0xDC00 | (cp & 0x3FF));
            i += 4;
        }
    }
    return out;
}

Result<std::string, std::string> encode_server_list(const std::vector<ServerPair>& pairs) {
    std::string out;
    put_head(out, Compound, "");
    put_head(out, List, "servers");
    out += static_cast<char>(Compound);
    put_u32(out, static_cast<std::uint32_t>(pairs.size()));
    for (const auto& pair : pairs) {
        put_head(out, String, "name");
        QV_TRY_VOID(put_text(out, "server name", pair.name));
        put_head(out, String, "ip");
        QV_TRY_VOID(put_text(out, "server address", pair.address));
        put_head(out, Byte, "acceptTextures");
        out += '\x01';
        put_head(out, Byte, "hidden");
        out += '\x00';
        out += static_cast<char>(End);
    }
    out += static_cast<char>(End);
    return out;
}

}  // namespace quorvane::gravit
