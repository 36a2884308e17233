/*
 * Prepares the client folder and starts the game as a detached process. launch_game writes the
 * language and key bindings first, then takes the start script if there is one, else builds a Java
 * command. Both routes meet in spawn_game, which may move Java's arguments into a file before
 * starting the process. That file belongs to spawn_game until the start succeeds, and then to the
 * child's release callback.
 */
#include "launch/launch_game.hpp"

#include "common/os_error.hpp"
#include "keybinds/keybinds.hpp"
#include "launch/argfile.hpp"
#include "launch/find_java.hpp"
#include "platform/temp_dir.hpp"

namespace quorvane::launch {

namespace fs = std::filesystem;

namespace {

// The argument file replaces the whole list, so no token shows in the process table.
Result<fs::path, std::error_code> move_args_to_file(LaunchCommand& command,
                                                    const fs::path& data_dir) {
    const fs::path temp = platform::private_temp_dir(data_dir);
    // The folder must be confirmed private before the write, because the arguments include the
    // session's token.
    if (!platform::ensure_private_temp_dir(temp)) {
        return fail(std::make_error_code(std::errc::permission_denied));
    }
    auto file = write_argfile(temp, command.args);
    if (!file) return file;
    // Java replaces "@file" with the arguments it reads from that file, so this single item stands
    // for the whole list.
    command.args = {"@" + file->string()};
    return file;
}

}  // namespace

LaunchServerError launch_io_error(const std::error_code& ec) {
    return LaunchServerError::launch(os_error_text(ec));
}

LsResult<platform::ChildProcess> spawn_game(LaunchCommand command, const fs::path& data_dir,
                                            const platform::BeforeStart& before_start) {
    std::optional<fs::path> argfile;
    if (command.is_java) {
        // An unknown version is treated like an old one and keeps its arguments on the command
        // line, since a Java that does not understand "@file" would take it for a class name.
        const auto version = java_feature_version(command.program);
        if (version && *version >= argfile_min_java) {
            auto file = move_args_to_file(command, data_dir);
            if (!file) return fail(launch_io_error(file.error()));
            argfile = std::move(*file);
        }
    }
    auto child = platform::spawn_detached_held(
        {command.program, std::move(command.args), command.working_dir, std::move(command.env)},
        before_start);
    if (!child) {
        // No child exists to run the release callback, so the file is removed here; a failed
        // removal does not hide the start error.
        if (argfile) {
            std::error_code ec;
            fs::remove(*argfile, ec);
        }
        return fail(launch_io_error(child.error()));
    }
    if (argfile) {
        // The path is copied into the callback, which outlives this function. Java reads the file
        // after it starts, so removing it here at once could leave the game without arguments.
        child->on_release([file = *argfile] {
            std::error_code ec;
            fs::remove(file, ec);
        });
    }
    return std::move(*child);
}

LsResult<platform::ChildProcess> start_java_client(const UserSession& session,
                                                   const gravit::ClientProfile& profile,
                                                   const LaunchDirs& dirs,
                                                   const LaunchSettings& settings,
                                                   const platform::BeforeStart& before_start) {
    auto command = java_client_command(session, profile, dirs, settings);
    if (!command) return fail(std::move(command).error());
    return spawn_game(std::move(*command), dirs.root, before_start);
}

LsResult<platform::ChildProcess> run_launch_script(const fs::path& script,
                                                   const UserSession& session,
                                                   const fs::path& client_dir,
                                                   const platform::BeforeStart& before_start) {
    std::error_code ec;
    // The process runs in the client folder, where a relative script path would point elsewhere.
    const fs::path full = fs::absolute(script, ec);
    return spawn_game(script_command(ec ? script : full, session, client_dir), {}, before_start);
}

LsResult<platform::ChildProcess> launch_game(const UserSession& session,
                                             const gravit::ClientProfile& profile,
                                             const LaunchDirs& dirs, const LaunchSettings& settings,
                                             const platform::BeforeStart& before_start) {
    // A language failure stops the launch, unlike a key binding failure.
    if (auto applied = keybinds::apply_game_language(dirs.client, settings.locale); !applied) {
        return fail(std::move(applied).error());
    }
    // A failure here leaves the player's previous bindings in the client; the game still starts.
    (void)keybinds::apply_keybinds_to_client(dirs.client, keybinds::load_saved_keybinds(dirs.root));
    // A script takes precedence over the Java client, and the memory and quick-join settings are
    // not passed to it.
    if (auto script = find_start_script(dirs.client)) {
        return run_launch_script(*script, session, dirs.client, before_start);
    }
    return start_java_client(session, profile, dirs, settings, before_start);
}

}  // namespace quorvane::launch
