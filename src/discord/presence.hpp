#pragma once
// The shared rich-presence holder: the state the local Discord client should show. One blocking
// mutex guards it; every change pushes the whole activity again.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::discord {

enum class PresenceKind : std::uint8_t { Idle = 0, InLauncher = 1, Launching = 2, InGame = 3 };

struct PresenceState {
    std::string client_id;
    std::string details;
    std::uint64_t started_at = 0;  // Unix seconds
    std::uint32_t pid = 0;
    PresenceKind kind = PresenceKind::Idle;
};

class DiscordPresence {
public:
    explicit DiscordPresence(PresenceState state) : state_(std::move(state)) {}

    // A copy of the current state (for callers that only look).
    PresenceState snapshot() const;

private:
    friend void set_presence_kind(DiscordPresence&, PresenceKind, std::optional<std::string>,
                                  std::optional<std::uint32_t>);
    friend void refresh_presence(DiscordPresence&);
    friend void discord_clear_presence(DiscordPresence&);

    mutable std::mutex mutex_;
    PresenceState state_;
};

// The application id: QUORVANE_DISCORD_CLIENT_ID, else the configured id, else the built-in one;
// each candidate trimmed and taken only when it is non-empty ASCII digits. Connects to nothing.
std::shared_ptr<DiscordPresence> create_discord_presence(std::optional<std::string> configured_id);

// Stores the kind (a changed kind restarts the counter), the details when given, and the pid
// when given (else this process's id, except that "in_game" keeps the stored one); then pushes.
void set_presence_kind(DiscordPresence& presence, PresenceKind kind,
                       std::optional<std::string> details, std::optional<std::uint32_t> pid);
// Pushes the current state again.
void refresh_presence(DiscordPresence& presence);
// Drops the connection (clearing the activity), then kind "idle", no details, this process's id.
void discord_clear_presence(DiscordPresence& presence);

// The command: `kind` must be one of the four wire names exactly.
Result<Ok, std::string> discord_set_presence(DiscordPresence& presence, const std::string& kind,
                                             std::optional<std::string> details);

// Refreshes 2, 7, 19 and 44 s after its start, then every 20 s, for ever.
runtime::Task<void> discord_presence_loop(std::shared_ptr<DiscordPresence> presence);

std::string_view kind_name(PresenceKind kind);  // "Idle", "InLauncher", ...

}  // namespace quorvane::discord

template <>
struct quorvane::json::EnumTraits<quorvane::discord::PresenceKind> {
    using K = discord::PresenceKind;
    static constexpr std::array<std::pair<K, std::string_view>, 4> values{{
        {K::Idle, "idle"},
        {K::InLauncher, "in_launcher"},
        {K::Launching, "launching"},
        {K::InGame, "in_game"},
    }};
};
