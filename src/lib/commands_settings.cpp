// Settings, key bindings and avatars: short local commands answered at once.
#include <map>

#include "avatars/avatars.hpp"
#include "config/settings_commands.hpp"
#include "keybinds/keybinds.hpp"
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::at_once;

void add_settings_commands(std::vector<CommandEntry>& t) {
    t.push_back(at_once("get_ram_gb", [] { return config::get_ram_gb(); }));
    t.push_back(at_once("set_ram_gb", [](std::uint32_t gb) { return config::set_ram_gb(gb); },
                        Arg<std::uint32_t>{"ramGb"}));
    t.push_back(at_once("get_memory_limits", [] { return config::get_memory_limits(); }));
    t.push_back(at_once("get_locale", [] { return config::get_locale(); }));
    t.push_back(at_once("set_locale", [](const std::string& l) { return config::set_locale(l); },
                        Arg<std::string>{"locale"}));
    t.push_back(at_once("get_quick_join", [] { return config::get_quick_join(); }));
    t.push_back(at_once("set_quick_join", [](bool on) { return config::set_quick_join(on); },
                        Arg<bool>{"enabled"}));
    t.push_back(at_once("get_onboarding_done", [] { return config::get_onboarding_done(); }));
    t.push_back(at_once("set_onboarding_done",
                        [](bool done) { return config::set_onboarding_done(done); },
                        Arg<bool>{"done"}));
    t.push_back(at_once("get_install_dir", [] { return config::get_install_dir(); }));
    t.push_back(at_once("get_game_server_info", [] { return config::get_game_server_info(); }));
    t.push_back(at_once(
        "open_devtools",
        [](AppHandle* window) {
            window->open_devtools();
            return Ok{};
        },
        Window{}));
    t.push_back(at_once("keybinds_get", [] { return keybinds::keybinds_get(); }));
    t.push_back(at_once("keybinds_set",
                        [](const keybinds::BindingMap& b) { return keybinds::keybinds_set(b); },
                        Arg<keybinds::BindingMap>{"binds"}));
    t.push_back(at_once(
        "profile_set_avatar",
        [](const std::string& uuid, const std::string& data) {
            return avatars::profile_set_avatar(uuid, data);
        },
        Arg<std::string>{"uuid"}, Arg<std::string>{"dataBase64"}));
    t.push_back(at_once("profile_get_avatar_data",
                        [](const std::string& uuid) { return avatars::profile_get_avatar_data(uuid); },
                        Arg<std::string>{"uuid"}));
    t.push_back(at_once("profile_get_avatar_path",
                        [](const std::string& uuid) { return avatars::profile_get_avatar_path(uuid); },
                        Arg<std::string>{"uuid"}));
    t.push_back(at_once("profile_remove_avatar",
                        [](const std::string& uuid) { return avatars::profile_remove_avatar(uuid); },
                        Arg<std::string>{"uuid"}));
}

}  // namespace quorvane::lib
