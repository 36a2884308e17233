// The game: deploy, repair, server status, the running game and its log.
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::pending_at_once;
using build_entry::pending_task;

void add_game_commands(std::vector<CommandEntry>& t) {
    t.push_back(pending_at_once("get_game_log_tail", Arg<std::optional<std::uint32_t>>{"lines"}));
    t.push_back(pending_task("gravit_deploy", App{}, State{}, Presence{},
                             Arg<std::optional<std::string>>{"profileUuid"},
                             Arg<std::optional<std::uint32_t>>{"ramMb"},
                             Arg<std::optional<bool>>{"skipDiskCheck"}));
    t.push_back(pending_task("gravit_repair", App{}, State{},
                             Arg<std::optional<std::string>>{"profileUuid"}));
    t.push_back(pending_task("gravit_get_server_status", State{}));
    t.push_back(pending_task("gravit_is_game_running", State{}));
}

}  // namespace quorvane::lib
