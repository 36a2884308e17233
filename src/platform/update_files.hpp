#pragma once
// Names of the self-update's files, which differ between platforms.
#include <string_view>

namespace quorvane::platform {

// The version manifest under the site API base ("launcher-version.json" on Windows).
std::string_view update_manifest_name();
// The identity companion of the installer download in the temporary folder.
std::string_view installer_meta_name();
// The update runner script in the temporary folder.
std::string_view update_runner_script_name();
// The last-resort start script the runner writes into the data directory.
std::string_view restart_script_name();
// The helper program the update-helper mode deletes from the temporary folder when it ends.
std::string_view update_helper_name();

}  // namespace quorvane::platform
