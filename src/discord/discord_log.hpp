#pragma once
// The developer log of the rich presence: `discord-rpc.log` in the data directory, appended to
// only, one "<unix seconds>\t<message>" line each, echoed to standard error.
#include <string_view>

namespace quorvane::discord {

inline constexpr std::string_view discord_log_name = "discord-rpc.log";

// Never fails: a file that cannot be written still leaves the standard-error line.
void discord_log(std::string_view message);

}  // namespace quorvane::discord
