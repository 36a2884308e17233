#include "discord/presence.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/text.hpp"
#include "common/unix_time.hpp"
#include "discord/discord_log.hpp"
#include "platform/process.hpp"

namespace quorvane::discord {

namespace {

std::uint64_t unix_seconds() {
    const auto now = unix_now();
    return now > 0 ? static_cast<std::uint64_t>(now) : 0;
}

std::optional<std::string> usable_id(std::string_view candidate) {
    const auto id = trim(candidate);
    if (id.empty()) return std::nullopt;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::string(id);
}

}  // namespace

DiscordPresence::DiscordPresence(PresenceState state, PushThread pushes, IpcLimits limits)
    : state_(std::move(state)), limits_(limits), pushes_(pushes) {
    if (pushes_ == PushThread::Own) thread_ = std::thread([this] { worker(); });
}

DiscordPresence::~DiscordPresence() {
    {
        std::lock_guard lock(jobs_mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    jobs_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

PresenceState DiscordPresence::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void DiscordPresence::wait_until_sent() {
    std::unique_lock lock(jobs_mutex_);
    jobs_changed_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

void DiscordPresence::request(Job job) {
    if (pushes_ == PushThread::Caller) {
        std::lock_guard lock(jobs_mutex_);
        run(job);
        return;
    }
    {
        std::lock_guard lock(jobs_mutex_);
        if (stopping_) return;
        // A push sends the state as it stands when it runs, so one waiting push covers all
        // that are asked for behind it.
        if (job == Job::Push && !jobs_.empty() && jobs_.back() == Job::Push) return;
        jobs_.push_back(job);
    }
    jobs_changed_.notify_all();
}

void DiscordPresence::worker() {
    std::unique_lock lock(jobs_mutex_);
    for (;;) {
        jobs_changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        const Job job = jobs_.front();
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        run(job);
        lock.lock();
        busy_ = false;
        jobs_changed_.notify_all();
    }
}

void DiscordPresence::run(Job job) {
    if (job == Job::Push)
        push_activity();
    else
        clear_connection();
}

void DiscordPresence::push_activity() {
    const PresenceState s = snapshot();
    if (!ipc_) {
        auto connected = IpcConnection::connect(s.client_id, limits_);
        if (!connected) {
            discord_log("connect failed: " + connected.error());
            return;
        }
        discord_log("connected");
        ipc_ = std::move(*connected);
    }
    std::string details_sent;
    auto send = [&](ActivityForm form) {
        auto activity = build_activity(s.kind, s.details, s.started_at, form);
        details_sent = activity.details;
        return ipc_->set_activity(activity, s.pid);
    };
    auto sent = send(ActivityForm::Full);
    if (!sent) {
        discord_log("set full failed: " + sent.error());
        sent = send(ActivityForm::NoButtons);
    }
    if (!sent) {
        discord_log("set no-buttons failed: " + sent.error());
        sent = send(ActivityForm::Bare);
    }
    if (!sent) {
        discord_log("set failed: " + sent.error());
        (void)ipc_->close();
        ipc_.reset();
        return;
    }
    discord_log(
        fmt::format("set ok kind={} pid={} details={}", kind_name(s.kind), s.pid, details_sent));
    // A reply that broke off mid-frame leaves the stream out of step: start afresh next time.
    if (!ipc_->in_step()) ipc_.reset();
}

void DiscordPresence::clear_connection() {
    auto connection = std::move(ipc_);
    if (!connection) return;
    (void)connection->clear_activity(platform::current_pid());
    (void)connection->close();
    discord_log("cleared");
}

std::shared_ptr<DiscordPresence> create_discord_presence(std::optional<std::string> configured_id,
                                                         PushThread pushes, IpcLimits limits) {
    std::optional<std::string> id;
    if (const char* env = std::getenv("QUORVANE_DISCORD_CLIENT_ID")) id = usable_id(env);
    if (!id && configured_id) id = usable_id(*configured_id);
    PresenceState state;
    state.client_id = id ? *id : std::string(build::discord_app_id);
    discord_log("init client_id=" + state.client_id);
    state.started_at = unix_seconds();
    state.pid = platform::current_pid();
    state.kind = PresenceKind::Idle;
    return std::make_shared<DiscordPresence>(std::move(state), pushes, limits);
}

void set_presence_kind(DiscordPresence& presence, PresenceKind kind,
                       std::optional<std::string> details, std::optional<std::uint32_t> pid) {
    {
        std::lock_guard lock(presence.mutex_);
        PresenceState& s = presence.state_;
        if (kind != s.kind) {
            s.started_at = unix_seconds();
            s.kind = kind;
        }
        if (details) s.details = std::move(*details);
        if (pid)
            s.pid = *pid;
        else if (kind != PresenceKind::InGame)
            s.pid = platform::current_pid();
    }
    presence.request(DiscordPresence::Job::Push);
}

void refresh_presence(DiscordPresence& presence) {
    presence.request(DiscordPresence::Job::Push);
}

void discord_clear_presence(DiscordPresence& presence) {
    {
        std::lock_guard lock(presence.mutex_);
        PresenceState& s = presence.state_;
        s.kind = PresenceKind::Idle;
        s.details.clear();
        s.pid = platform::current_pid();
    }
    presence.request(DiscordPresence::Job::Clear);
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

std::string_view kind_name(PresenceKind kind) {
    switch (kind) {
        case PresenceKind::Idle:
            return "Idle";
        case PresenceKind::InLauncher:
            return "InLauncher";
        case PresenceKind::Launching:
            return "Launching";
        case PresenceKind::InGame:
            return "InGame";
    }
    return "Idle";
}

}  // namespace quorvane::discord
