/*
 * Covers both ends of the presence watch. On the launcher's side the spawn functions start a
 * program detached, with the process id and the details packed into its arguments. In the started
 * copy, run_presence_watch parses that id, shows the presence once, then polls the process and
 * refreshes until it has gone. Nothing flows back to the launcher, so each side reports what
 * happens to it only through the log.
 */
#include "discord/presence_watch.hpp"

#include <thread>

#include <fmt/format.h>

#include "discord/discord_log.hpp"
#include "discord/presence.hpp"
#include "game_process/game_pid.hpp"
#include "platform/process.hpp"

namespace quorvane::discord {

void run_presence_watch(const std::optional<std::string>& pid_text, const std::string& details,
                        WatchSettings settings) {
    const auto pid = pid_text ? game_process::parse_pid(*pid_text) : std::nullopt;
    if (!pid) {
        discord_log("presence-watch missing --pid=");
        return;
    }
    discord_log(fmt::format("presence-watch start game_pid={} details={}", *pid, details));
    // The watch has one thread: it talks to Discord itself. Only the environment's id or the
    // built-in one; config.json is not read here.
    auto presence = create_discord_presence(std::nullopt, PushThread::Caller, settings.limits);
    set_presence_kind(*presence, PresenceKind::InGame, details, *pid);
    // Liveness is looked at before each sleep, so a game that ends during a pause still gets one
    // more refresh, and the clearing comes up to one poll (5 s by default) late. An id already
    // dead at the start skips the loop but is still shown and cleared.
    while (game_process::is_pid_alive(*pid)) {
        std::this_thread::sleep_for(settings.poll);
        refresh_presence(*presence);
    }
    discord_clear_presence(*presence);
    discord_log(fmt::format("presence-watch end game_pid={}", *pid));
}

void spawn_presence_watch_of(const std::filesystem::path& program, std::uint32_t game_pid,
                             const std::string& details) {
    auto started = platform::spawn_detached(
        program, {"--discord-presence", fmt::format("--pid={}", game_pid), "--details=" + details});
    if (!started) {
        discord_log("spawn presence watch failed: " + started.error());
        return;
    }
    discord_log(fmt::format("spawned presence watch pid={} for game={}", *started, game_pid));
}

void spawn_presence_watch(std::uint32_t game_pid, const std::string& details) {
    auto program = platform::current_exe_path();
    if (!program) {
        discord_log("spawn presence watch: no current_exe");
        return;
    }
    spawn_presence_watch_of(*program, game_pid, details);
}

}  // namespace quorvane::discord
