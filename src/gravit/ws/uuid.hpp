#pragma once
// Request ids of the LaunchServer link: random version-4 UUIDs, matched by value so that a
// server may echo them in any of the usual text forms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::gravit {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const Uuid&) const = default;
    // Lower case, hyphenated 8-4-4-4-12.
    std::string to_string() const;
};

struct UuidHash {
    std::size_t operator()(const Uuid& id) const;
};

// A fresh version-4 UUID from the operating system's random source.
Uuid new_uuid_v4();
// Accepts the hyphenated, plain 32-digit, braced and "urn:uuid:" forms, hex digits in either
// case.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace quorvane::gravit
