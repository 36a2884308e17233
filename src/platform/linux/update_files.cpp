#include "platform/update_files.hpp"

namespace quorvane::platform {

std::string_view update_manifest_name() {
    return "launcher-version-linux-x64.json";
}
std::string_view installer_meta_name() {
    return "Project-Quorvane-Setup-update.meta";
}
std::string_view update_runner_script_name() {
    return "quorvane-update-runner.sh";
}
std::string_view restart_script_name() {
    return "restart-launcher.sh";
}
std::string_view update_helper_name() {
    return "quorvane-update-helper";
}

}  // namespace quorvane::platform
