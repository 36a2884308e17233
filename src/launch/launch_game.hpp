#pragma once
// The last step of PLAY: the game language and key bindings into the client folder, then the
// client's start script or the Java client, started without waiting for it.
#include <filesystem>
#include <system_error>

#include "gravit/profile/client_profile.hpp"
#include "launch/launch_command.hpp"
#include "launch/launch_dirs.hpp"
#include "platform/spawn.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"

namespace quorvane::launch {

// The started game; the caller owns it (and the watch releases it). `before_start` is told the
// game's process id before the game runs anything, so that a launcher stopped at any point
// never leaves a game it has not noted.
LsResult<platform::ChildProcess> launch_game(const UserSession& session,
                                             const gravit::ClientProfile& profile,
                                             const LaunchDirs& dirs, const LaunchSettings& settings,
                                             const platform::BeforeStart& before_start = {});

LsResult<platform::ChildProcess> start_java_client(const UserSession& session,
                                                   const gravit::ClientProfile& profile,
                                                   const LaunchDirs& dirs,
                                                   const LaunchSettings& settings,
                                                   const platform::BeforeStart& before_start = {});

LsResult<platform::ChildProcess> run_launch_script(const std::filesystem::path& script,
                                                   const UserSession& session,
                                                   const std::filesystem::path& client_dir,
                                                   const platform::BeforeStart& before_start = {});

// Starts a built command. A Java 9+ command gets its arguments from a private argument file
// in the temporary folder of `data_dir`, removed when the returned child is released.
LsResult<platform::ChildProcess> spawn_game(LaunchCommand command,
                                            const std::filesystem::path& data_dir,
                                            const platform::BeforeStart& before_start = {});

LaunchServerError launch_io_error(const std::error_code& ec);

}  // namespace quorvane::launch
