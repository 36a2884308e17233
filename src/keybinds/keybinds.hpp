#pragma once
// The player's key bindings: the launcher's copy in `keybinds.json`, and the client folder's
// `options.txt` and `quorvane_keybinds.json`.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "shared/launch_server_error.hpp"
#include "keybinds/options_file.hpp"

namespace quorvane::keybinds {


// The members of a parsed object that are texts and whose name begins with "key_".
BindingMap keybind_entries(const nlohmann::json& object);
// The bindings of `keybinds.json`; empty when missing or unusable.
BindingMap load_saved_keybinds(const std::filesystem::path& data_dir);
// Writes every entry to `keybinds.json` (sorted by name, two-space pretty, no final line feed).
LsResult<void> save_keybinds(const std::filesystem::path& data_dir, const BindingMap& binds);
// The client folder the commands use: clients/ProjectQuorvane, else the first folder by path.
std::optional<std::filesystem::path> find_client_dir(const std::filesystem::path& data_dir);
// Writes the "key_" entries into options.txt and every entry into quorvane_keybinds.json.
// Refuses values with line breaks before touching anything.
LsResult<void> apply_keybinds_to_client(const std::filesystem::path& client_dir,
                                        const BindingMap& binds);
// Sets the game's "lang" line from an interface language code (en, uk; anything else ru).
LsResult<void> apply_game_language(const std::filesystem::path& client_dir,
                                   std::string_view interface_language);

// Commands.
BindingMap keybinds_get();
Result<Ok, std::string> keybinds_set(const BindingMap& binds);

}  // namespace quorvane::keybinds
