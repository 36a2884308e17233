#pragma once
// The game's command line in its two modes, and the start script's invocation. Building a
// command looks at the file system but starts nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gravit/profile/client_profile.hpp"
#include "launch/find_java.hpp"
#include "launch/launch_dirs.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"

namespace quorvane::launch {

// What the launch takes from the settings, besides the memory the deploy passes.
struct LaunchSettings {
    std::uint32_t memory_mb = 0;
    std::string auth_api_url;
    std::string bearer_token;
    bool quick_join = false;
    std::string game_server_host;
    std::uint16_t game_server_port = 25565;
    std::string locale;
};

struct LaunchCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path working_dir;
    // Set on top of the launcher's environment, in this order.
    std::vector<std::pair<std::string, std::string>> env;
    // A Java command, whose argument list the runtime may read from a file.
    bool is_java = false;
};

inline constexpr std::string_view default_main_class =
    "cpw.mods.bootstraplauncher.BootstrapLauncher";
inline constexpr std::string_view default_game_version = "1.20.1";
inline constexpr std::string_view bootstrap_jar =
    "libraries/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar";
inline constexpr std::string_view runtime_jar_name = "launcher-runtime.jar";
inline constexpr std::string_view authlib_jar_name = "quorvane-authlib-inline.jar";
inline constexpr std::string_view runtime_entry_class =
    "pro.gravit.launcher.client.ClientLauncherEntryPoint";

// Class-path mode when the profile has a main class or a class path, else runtime-jar mode.
LsResult<LaunchCommand> java_client_command(
    const UserSession& session, const gravit::ClientProfile& profile, const LaunchDirs& dirs,
    const LaunchSettings& settings, const JavaSearch& java_search = JavaSearch::from_environment());
LsResult<LaunchCommand> class_path_command(
    const UserSession& session, const gravit::ClientProfile& profile, const LaunchDirs& dirs,
    const LaunchSettings& settings, const JavaSearch& java_search = JavaSearch::from_environment());
LsResult<LaunchCommand> runtime_jar_command(
    const UserSession& session, const gravit::ClientProfile& profile, const LaunchDirs& dirs,
    const LaunchSettings& settings, const JavaSearch& java_search = JavaSearch::from_environment());

// The client's start script, run with the player's name and token in its environment.
LaunchCommand script_command(const std::filesystem::path& script, const UserSession& session,
                             const std::filesystem::path& client_dir);
// The first start script that the client folder holds (an entry of any kind counts).
std::optional<std::filesystem::path> find_start_script(const std::filesystem::path& client_dir);

// Every "${version_name}" replaced by the game version.
std::string substitute_version_name(std::string_view text, std::string_view game_version);
// The entry's absolute path when it exists under the client folder; otherwise the entry is
// added to `missing` as written.
std::optional<std::string> resolve_class_path_entry(const std::string& entry,
                                                    const LaunchDirs& dirs,
                                                    std::vector<std::string>& missing);
std::optional<std::string> resolve_module_path(const std::string& entry, const LaunchDirs& dirs);

}  // namespace quorvane::launch
