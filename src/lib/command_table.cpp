#include "lib/command_table.hpp"

#include <algorithm>

namespace quorvane::lib {

std::span<const CommandEntry> command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> t;
        add_settings_commands(t);
        add_shell_commands(t);
        add_game_commands(t);
        add_session_commands(t);
        add_update_commands(t);
        add_site_commands(t);
        return t;
    }();
    return table;
}

const CommandEntry* find_command(std::string_view name) {
    const auto table = command_table();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const CommandEntry& e) { return e.name == name; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace quorvane::lib
