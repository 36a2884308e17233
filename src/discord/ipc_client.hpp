#pragma once
// Discord's local IPC protocol: frames of an 8-byte header (opcode and payload length, both
// 32-bit little-endian) and a UTF-8 JSON payload; a handshake on connect, SET_ACTIVITY
// commands, and a close frame at the end.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "discord/activity.hpp"
#include "platform/discord_ipc.hpp"

namespace quorvane::discord {

struct IpcLimits {
    // Each write and each frame read.
    std::chrono::milliseconds io{3000};
    // A longer frame is refused before anything is allocated for it.
    std::uint32_t max_frame = 1u << 20;
};

enum class Opcode : std::uint32_t { Handshake = 0, Frame = 1, Close = 2 };

class IpcConnection {
public:
    // Opens the endpoint, sends the handshake for `client_id` and reads its reply.
    static Result<std::unique_ptr<IpcConnection>, std::string> connect(const std::string& client_id,
                                                                       IpcLimits limits);

    explicit IpcConnection(std::unique_ptr<platform::DiscordPipe> pipe, IpcLimits limits)
        : pipe_(std::move(pipe)), limits_(limits) {}

    Result<void, std::string> send(Opcode opcode, std::string_view payload);
    // One frame's payload as JSON; the frame's opcode is not looked at.
    Result<nlohmann::json, std::string> receive();

    // SET_ACTIVITY with the activity (none clears it) for `pid`; fails on a refusal ("evt"
    // "ERROR"). A reply that cannot be read is logged and taken as success.
    Result<void, std::string> set_activity(const std::optional<Activity>& activity,
                                           std::uint32_t pid);
    // SET_ACTIVITY with a null activity; no reply is awaited, as a close follows.
    Result<void, std::string> clear_activity(std::uint32_t pid);
    // A close frame; the stream ends when the connection is dropped.
    Result<void, std::string> close();

    // False once a read or write broke off mid-frame: later frames would be read out of step.
    bool in_step() const { return in_step_; }

private:
    std::unique_ptr<platform::DiscordPipe> pipe_;
    IpcLimits limits_;
    bool in_step_ = true;
};

}  // namespace quorvane::discord
