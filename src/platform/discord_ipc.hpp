#pragma once
// The byte stream to the local Discord client: its IPC endpoint, "discord-ipc-0" to "-9".
// Every read and write is bounded in time, so a client that stops answering never holds the
// caller for long.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace quorvane::platform {

class DiscordPipe {
public:
    virtual ~DiscordPipe() = default;
    virtual Result<void, std::string> write_all(std::string_view bytes,
                                                std::chrono::milliseconds limit) = 0;
    virtual Result<void, std::string> read_exact(char* out, std::size_t size,
                                                 std::chrono::milliseconds limit) = 0;
};

// Opens the first endpoint that accepts, numbers 0 to 9 in order; a local connect never waits.
// Errors are short English texts for the developer log.
Result<std::unique_ptr<DiscordPipe>, std::string> open_discord_pipe();

}  // namespace quorvane::platform
