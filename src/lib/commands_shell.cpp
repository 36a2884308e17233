// The launcher's identity and the Discord presence commands, answered at once.
#include "build_settings.hpp"
#include "common/app_version.hpp"
#include "discord/presence.hpp"
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::at_once;

void add_shell_commands(std::vector<CommandEntry>& t) {
    t.push_back(at_once("get_app_version", [] { return std::string(build::app_version()); }));
    t.push_back(at_once(
        "discord_set_presence",
        [](std::shared_ptr<discord::DiscordPresence> p, const std::string& kind,
           std::optional<std::string> details) {
            return discord::discord_set_presence(*p, kind, std::move(details));
        },
        Presence{}, Arg<std::string>{"kind"}, Arg<std::optional<std::string>>{"details"}));
    t.push_back(at_once(
        "discord_clear_presence",
        [](std::shared_ptr<discord::DiscordPresence> p) {
            discord::discord_clear_presence(*p);
            return Ok{};
        },
        Presence{}));
}

}  // namespace quorvane::lib
