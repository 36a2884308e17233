#include "lib/command_args.hpp"

namespace quorvane::lib::params {

std::string refusal(std::string_view command, std::string_view key, std::string_view complaint) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, complaint);
}

std::string missing_key(std::string_view command, std::string_view key) {
    return refusal(command, key, fmt::format("command {} missing required key {}", command, key));
}

}  // namespace quorvane::lib::params
