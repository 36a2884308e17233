#include "update_runner/shortcuts.hpp"

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "config/data_dir.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/shortcuts.hpp"

namespace quorvane::update_runner {

namespace fs = std::filesystem;

void repair_shortcuts() {
    const fs::path data_dir = config::launcher_data_dir();
    const fs::path exe = data_dir / platform::launcher_executable_name();
    std::error_code ec;
    if (!fs::exists(exe, ec)) return;
    const auto places = platform::launcher_shortcut_paths();
    const std::string text = platform::launcher_shortcut_text(exe, data_dir);
    for (const fs::path& shortcut : {places.desktop, places.menu}) {
        // Only a file of ours that is there already; a link is not followed.
        if (!fs::is_regular_file(fs::symlink_status(shortcut, ec))) continue;
        if (auto written = platform::write_file_atomic(shortcut, text); !written) {
            config::update_log(fmt::format("shortcut repair skip {}: {}", shortcut.string(),
                                           os_error_text(written.error())));
            continue;
        }
        fs::permissions(shortcut, fs::perms(0755), ec);
        config::update_log(fmt::format("shortcut repaired {}", shortcut.string()));
    }
}

}  // namespace quorvane::update_runner
