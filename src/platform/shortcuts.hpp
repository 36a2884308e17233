#pragma once
// The launcher's shortcuts: desktop entries in the applications menu and on the desktop.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::platform {

struct ShortcutPlaces {
    std::filesystem::path menu;     // the user's applications menu
    std::filesystem::path desktop;  // the user's desktop folder
};
// Where the launcher's shortcut file lies in each place (the folders may not exist).
ShortcutPlaces launcher_shortcut_paths();
// The shortcut's content: starts `exe` in `data_dir` with the packaged icon.
std::string launcher_shortcut_text(const std::filesystem::path& exe,
                                   const std::filesystem::path& data_dir);

}  // namespace quorvane::platform
