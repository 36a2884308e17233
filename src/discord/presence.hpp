#pragma once
// The shared rich-presence holder: the state the local Discord client should show, and the
// connection that shows it. Every change pushes the whole activity again.
//
// The window's callers (the page's commands, the focus hook) run on the main thread, so the
// holder never talks to Discord on the caller's thread: state changes are recorded at once and
// the pushes run in order on the holder's own I/O thread. A single-threaded process (the
// presence watch) pushes inline instead.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "common/result.hpp"
#include "discord/activity.hpp"
#include "discord/ipc_client.hpp"
#include "json/record.hpp"

namespace quorvane::discord {

struct PresenceState {
    std::string client_id;
    std::string details;
    std::uint64_t started_at = 0;  // Unix seconds
    std::uint32_t pid = 0;
    PresenceKind kind = PresenceKind::Idle;
};

enum class PushThread { Own, Caller };

class DiscordPresence {
public:
    DiscordPresence(PresenceState state, PushThread pushes, IpcLimits limits = {});
    ~DiscordPresence();
    DiscordPresence(const DiscordPresence&) = delete;
    DiscordPresence& operator=(const DiscordPresence&) = delete;

    // A copy of the current state (for callers that only look).
    PresenceState snapshot() const;
    // Waits until every push and clear asked for so far has run.
    void wait_until_sent();

private:
    enum class Job { Push, Clear };

    friend void set_presence_kind(DiscordPresence&, PresenceKind, std::optional<std::string>,
                                  std::optional<std::uint32_t>);
    friend void refresh_presence(DiscordPresence&);
    friend void discord_clear_presence(DiscordPresence&);

    void request(Job job);
    void run(Job job);
    void push_activity();
    void clear_connection();
    void worker();

    // Guards `state_` only; never held while talking to Discord.
    mutable std::mutex mutex_;
    PresenceState state_;

    // The I/O side: the connection belongs to whoever runs the jobs, one at a time.
    IpcLimits limits_;
    PushThread pushes_;
    std::unique_ptr<IpcConnection> ipc_;
    std::mutex jobs_mutex_;
    std::condition_variable jobs_changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The application id: QUORVANE_DISCORD_CLIENT_ID, else the configured id, else the built-in one;
// each candidate trimmed and taken only when it is non-empty ASCII digits. Connects to nothing.
std::shared_ptr<DiscordPresence> create_discord_presence(std::optional<std::string> configured_id,
                                                         PushThread pushes = PushThread::Own,
                                                         IpcLimits limits = {});

// Stores the kind (a changed kind restarts the counter), the details when given, and the pid
// when given (else this process's id, except that "in_game" keeps the stored one); then pushes.
void set_presence_kind(DiscordPresence& presence, PresenceKind kind,
                       std::optional<std::string> details, std::optional<std::uint32_t> pid);
// Pushes the current state again.
void refresh_presence(DiscordPresence& presence);
// Drops the connection (clearing the activity), then kind "idle", no details, this process's id.
// Nothing is pushed until the next refresh.
void discord_clear_presence(DiscordPresence& presence);

// The command: `kind` must be one of the four wire names exactly.
Result<Ok, std::string> discord_set_presence(DiscordPresence& presence, const std::string& kind,
                                             std::optional<std::string> details);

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
