#include "discord/presence.hpp"

#include <chrono>
#include <cstdlib>

#include "build_settings.hpp"
#include "common/text.hpp"
#include "platform/process.hpp"

namespace quorvane::discord {

namespace {

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

std::optional<std::string> usable_id(std::string_view candidate) {
    const auto id = trim(candidate);
    if (id.empty()) return std::nullopt;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::string(id);
}

// Sends the state to the local Discord client. The IPC client is not part of this build yet, so
// the holder only records the state and talks to no one.
void push_activity(PresenceState&) {}

}  // namespace

PresenceState DiscordPresence::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::shared_ptr<DiscordPresence> create_discord_presence(std::optional<std::string> configured_id) {
    std::optional<std::string> id;
    if (const char* env = std::getenv("QUORVANE_DISCORD_CLIENT_ID")) id = usable_id(env);
    if (!id && configured_id) id = usable_id(*configured_id);
    PresenceState state;
    state.client_id = id ? *id : std::string(build::discord_app_id);
    state.started_at = unix_now();
    state.pid = platform::current_pid();
    state.kind = PresenceKind::Idle;
    return std::make_shared<DiscordPresence>(std::move(state));
}

void set_presence_kind(DiscordPresence& presence, PresenceKind kind,
                       std::optional<std::string> details, std::optional<std::uint32_t> pid) {
    std::lock_guard lock(presence.mutex_);
    PresenceState& s = presence.state_;
    if (kind != s.kind) {
        s.started_at = unix_now();
        s.kind = kind;
    }
    if (details) s.details = std::move(*details);
    if (pid) s.pid = *pid;
    else if (kind != PresenceKind::InGame) s.pid = platform::current_pid();
    push_activity(s);
}

void refresh_presence(DiscordPresence& presence) {
    std::lock_guard lock(presence.mutex_);
    push_activity(presence.state_);
}

void discord_clear_presence(DiscordPresence& presence) {
    std::lock_guard lock(presence.mutex_);
    PresenceState& s = presence.state_;
    s.kind = PresenceKind::Idle;
    s.details.clear();
    s.pid = platform::current_pid();
}

Result<Ok, std::string> discord_set_presence(DiscordPresence& presence, const std::string& kind,
                                             std::optional<std::string> details) {
    for (const auto& [value, name] : json::EnumTraits<PresenceKind>::values) {
        if (name == kind) {
            set_presence_kind(presence, value, std::move(details), std::nullopt);
            return Ok{};
        }
    }
    return fail("unknown presence kind: " + kind);
}

runtime::Task<void> discord_presence_loop(std::shared_ptr<DiscordPresence> presence) {
    using namespace std::chrono_literals;
    for (auto pause : {2s, 5s, 12s, 25s}) {
        co_await runtime::sleep_for(pause);
        refresh_presence(*presence);
    }
    for (;;) {
        co_await runtime::sleep_for(20s);
        refresh_presence(*presence);
    }
}

std::string_view kind_name(PresenceKind kind) {
    switch (kind) {
        case PresenceKind::Idle: return "Idle";
        case PresenceKind::InLauncher: return "InLauncher";
        case PresenceKind::Launching: return "Launching";
        case PresenceKind::InGame: return "InGame";
    }
    return "Idle";
}

}  // namespace quorvane::discord
