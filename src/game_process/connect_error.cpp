#include "game_process/connect_error.hpp"

#include <string>

#include "common/text.hpp"

namespace quorvane::game_process {

std::optional<std::string_view> detect_connect_error(std::string_view text) {
    // ASCII lower-casing finds exactly what full Unicode lower-casing would: beyond A-Z only the
    // Kelvin sign (to "k", in no phrase) and a dotted capital I (to "i" plus a combining dot,
    // which breaks the phrase) lower-case to ASCII letters.
    const std::string lower = ascii_lower(text);
    const auto has = [&](std::string_view phrase) {
        return lower.find(phrase) != std::string::npos;
    };
    if (has("connection throttled")) return "connection throttled";
    if ((has("405") && has("method not allowed")) || (has("failed to log in") && has("405"))) {
        return "http 405 method not allowed";
    }
    if (has("session not found")) return "session not found";
    if (has("failed to log in")) return "failed to log in";
    return std::nullopt;
}

}  // namespace quorvane::game_process
