#pragma once
// What the watch of a running game tells the rest of the launcher, and the payloads of its
// events. The command layer delivers them to the page and to the rich presence.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"

namespace quorvane::game_process {

// "game-crashed": the game ended with an error soon after it started.
struct GameCrashed {
    std::optional<std::int32_t> exit_code;
    std::uint32_t ran_seconds = 0;
    std::string log_tail;
};

// "game-connect-error": the log shows that joining the game server failed.
struct GameConnectError {
    std::string log_tail;
    std::string hint;
};

class GameWatchSink {
public:
    virtual ~GameWatchSink() = default;
    // The page's events; a failed delivery is the sink's to drop.
    virtual void game_running(std::uint32_t pid) = 0;
    virtual void game_connect_error(const GameConnectError& error) = 0;
    virtual void game_crashed(const GameCrashed& crash) = 0;
    virtual void game_stopped() = 0;
    // The rich presence: the game runs (with `details` shown), then the launcher again.
    virtual void presence_in_game(std::uint32_t pid, const std::string& details) = 0;
    virtual void presence_in_launcher() = 0;
};

}  // namespace quorvane::game_process

namespace quorvane::json {

template <>
struct RecordTraits<game_process::GameCrashed> {
    using P = game_process::GameCrashed;
    static constexpr std::string_view name = "GameCrashed";
    static constexpr auto fields =
        std::make_tuple(field("exit_code", &P::exit_code), field("ran_seconds", &P::ran_seconds),
                        field("log_tail", &P::log_tail));
};

template <>
struct RecordTraits<game_process::GameConnectError> {
    using P = game_process::GameConnectError;
    static constexpr std::string_view name = "GameConnectError";
    static constexpr auto fields =
        std::make_tuple(field("log_tail", &P::log_tail), field("hint", &P::hint));
};

}  // namespace quorvane::json
