/*
 * Turns a session, a profile, the launch folders and the settings into a program with its ordered
 * arguments, or into a launch error. java_client_command picks one of two builders. Both find Java
 * first or early, lay out heap and native-folder options, then add what their mode needs and end
 * with the join arguments. The result is plain data passed by value, so a builder that fails
 * halfway just drops its partial list. Argument order matters throughout: Java takes what precedes
 * the main class or jar as its own options and hands the rest to the game.
 */
#include "launch/launch_command.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/text.hpp"
#include "launch/find_java.hpp"
#include "launch/launch_messages.hpp"
#include "launch/quick_join.hpp"
#include "platform/files.hpp"
#include "platform/game_platform.hpp"

namespace quorvane::launch {

namespace fs = std::filesystem;

namespace {

// Makes a path independent of the working directory. The game runs in the client folder, so a
// relative entry would be looked up from there instead. If the absolute form cannot be computed,
// the path is used as given.
std::string absolute_text(const fs::path& p) {
    std::error_code ec;
    auto abs = fs::absolute(p, ec);
    return (ec ? p : abs).string();
}

// Separators go between items only: no items give an empty string, and one item comes back
// unchanged.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

LaunchServerError launch_error(std::string_view message) {
    return LaunchServerError::launch(std::string(message));
}

// Rows shared by both modes: the heap and the native-library folder.
void memory_and_natives(std::vector<std::string>& args, const LaunchDirs& dirs,
                        std::uint32_t memory_mb) {
    args.push_back(fmt::format("-Xmx{}M", memory_mb));
    // The initial heap is capped at 2048 MB and never exceeds the maximum, because Java refuses to
    // start when it does. 1024 gives -Xms1024M beside -Xmx1024M; 8192 gives -Xms2048M beside
    // -Xmx8192M.
    args.push_back(fmt::format("-Xms{}M", std::min<std::uint32_t>(memory_mb, 2048)));
    args.push_back("-Djava.library.path=" + natives_dir(dirs.client).string());
}

// Appends the module options. Module path entries that do not exist are skipped without an error,
// and "-p" is left out when none remain, since it would otherwise take the next option as its
// value. The modules, opens and exports are added either way.
void module_options(std::vector<std::string>& args, const gravit::ModuleConf& conf,
                    const LaunchDirs& dirs) {
    std::vector<std::string> module_path;
    for (const auto& entry : conf.modulePath) {
        if (auto resolved = resolve_module_path(entry, dirs)) module_path.push_back(*resolved);
    }
    if (!module_path.empty()) {
        args.push_back("-p");
        args.push_back(joined(module_path, std::string(1, platform::path_list_separator)));
    }
    for (const auto& m : conf.modules) args.insert(args.end(), {"--add-modules", m});
    // Each map entry becomes two arguments, the option and one "key=value" text, so the key "a/b"
    // with the value "c" gives "--add-opens" and "a/b=c".
    for (const auto& [k, v] : conf.opens) args.insert(args.end(), {"--add-opens", k + "=" + v});
    for (const auto& [k, v] : conf.exports) args.insert(args.end(), {"--add-exports", k + "=" + v});
}

}  // namespace

// Copies the text up to each placeholder, then the version, and cuts both off the front of the
// view. With version 1.20.1, "a-${version_name}.jar" becomes "a-1.20.1.jar". Inserted text is not
// searched again, so the loop ends whatever the version contains.
std::string substitute_version_name(std::string_view text, std::string_view game_version) {
    static constexpr std::string_view placeholder = "${version_name}";
    std::string out;
    for (;;) {
        const auto at = text.find(placeholder);
        if (at == std::string_view::npos) break;
        out += text.substr(0, at);
        out += game_version;
        text.remove_prefix(at + placeholder.size());
    }
    out += text;
    return out;
}

std::optional<std::string> resolve_class_path_entry(const std::string& entry,
                                                    const LaunchDirs& dirs,
                                                    std::vector<std::string>& missing) {
    const fs::path p = join_unix_path(dirs.client, entry);
    if (platform::path_exists(p)) return absolute_text(p);
    missing.push_back(entry);
    return std::nullopt;
}

// Unlike resolve_class_path_entry, a missing entry leaves no trace for the caller to report.
std::optional<std::string> resolve_module_path(const std::string& entry, const LaunchDirs& dirs) {
    const fs::path p = join_unix_path(dirs.client, entry);
    if (platform::path_exists(p)) return absolute_text(p);
    return std::nullopt;
}

// Checks run in a fixed order, and the first failure decides which message the player sees: the
// client jar, Java, the libraries, the bootstrap jar, then the asset index.
LsResult<LaunchCommand> class_path_command(const UserSession& session,
                                           const gravit::ClientProfile& profile,
                                           const LaunchDirs& dirs, const LaunchSettings& settings,
                                           const JavaSearch& java_search) {
    if (!platform::path_exists(dirs.client / "minecraft.jar"))
        return fail(launch_error(minecraft_jar_missing_text));
    auto java = find_java(dirs.java, java_search);
    if (!java) return fail(std::move(java).error());
    const std::string main_class =
        profile.mainClass.empty() ? std::string(default_main_class) : profile.mainClass;
    const std::string version =
        profile.version.empty() ? std::string(default_game_version) : profile.version;
    // The fallbacks chain: with neither an asset index nor a version in the profile, the index is
    // the default game version.
    const std::string asset_index = profile.assetIndex.empty() ? version : profile.assetIndex;

    std::vector<std::string> class_path, missing;
    for (const auto& entry : profile.classPath) {
        if (auto resolved = resolve_class_path_entry(entry, dirs, missing))
            class_path.push_back(*resolved);
    }
    // Tested before the missing list, so that a profile without class path entries, or one with
    // none of them on disk, gets the "not loaded" message rather than a count.
    if (class_path.empty()) return fail(launch_error(libraries_not_loaded_text));
    if (!missing.empty()) {
        // The message carries the full count but at most five names: with 7 entries missing it
        // says 7 and lists the first five. The min keeps the iterator inside a shorter list.
        const std::vector<std::string> first(
            missing.begin(), missing.begin() + std::min<std::size_t>(missing.size(), 5));
        return fail(LaunchServerError::launch(fmt::format(fmt::runtime(libraries_incomplete_text),
                                                          missing.size(), joined(first, ", "))));
    }
    if (!platform::path_exists(join_unix_path(dirs.client, bootstrap_jar))) {
        return fail(launch_error(bootstrap_missing_text));
    }

    const std::string separator(1, platform::path_list_separator);
    std::vector<std::string> args;
    memory_and_natives(args, dirs, settings.memory_mb);
    args.push_back(
        "-Dlauncher.authlib.inlineClass=pro.gravit.quorvane.QuorvaneAuthlibInlineInitializer");
    args.push_back("-Dlauncher.useSlf4j=true");
    // Trailing slashes go first, so that "/gravit" does not follow a double slash.
    args.push_back("-Dquorvane.launchserver.http=" +
                   std::string(strip_trailing_slashes(trim(settings.auth_api_url))) + "/gravit");
    args.push_back("-Dquorvane.gravit.bearer=" + settings.bearer_token);
    args.push_back("-Dquorvane.launchserver.project=ProjectQuorvane");
    args.push_back("-Dlauncher.runtime.auth.authid=" + session.authId);
    // This property prefers the OAuth token when the session has one, while "--accessToken"
    // further down is given the session's own token.
    args.push_back("-Dlauncher.runtime.auth.accesstoken=" +
                   (session.oauth ? session.oauth->accessToken : session.accessToken));
    if (const fs::path runtime_jar = dirs.runtime / runtime_jar_name;
        platform::path_exists(runtime_jar)) {
        std::string boot = runtime_jar.string();
        // The authlib jar is only looked for beside an existing runtime jar; alone in the folder
        // it is not added.
        if (const fs::path authlib = dirs.runtime / authlib_jar_name;
            platform::path_exists(authlib)) {
            boot += separator + authlib.string();
        }
        args.push_back("-Xbootclasspath/a:" + boot);
    }
    // Without a module path in the profile, its modules, opens and exports are not passed either.
    if (profile.moduleConf && !profile.moduleConf->modulePath.empty()) {
        module_options(args, *profile.moduleConf, dirs);
    }
    // The profile's JVM arguments must come before the main class; placed after it, they would
    // reach the game as ordinary arguments.
    for (const auto& a : profile.jvmArgs) args.push_back(substitute_version_name(a, version));
    args.push_back("-cp");
    args.push_back(joined(class_path, separator));
    args.push_back(main_class);
    for (const auto& a : profile.clientArgs) args.push_back(substitute_version_name(a, version));
    args.insert(args.end(),
                {"--username", session.username, "--uuid", session.uuid, "--accessToken",
                 session.accessToken, "--userType", "mojang", "--userProperties", "{}", "--version",
                 version, "--gameDir", dirs.client.string()});
    // The index is checked before the asset arguments are added, so a command is never returned
    // for assets whose index file is absent.
    const fs::path index_file = dirs.assets / "indexes" / (asset_index + ".json");
    if (!platform::path_exists(index_file)) return fail(launch_error(assets_missing_text));
    args.insert(args.end(), {"--assetsDir", dirs.assets.string(), "--assetIndex", asset_index});
    if (settings.quick_join) {
        // Without an address in the profile or the settings, the game starts with no join
        // arguments.
        if (auto target =
                server_address(profile, settings.game_server_host, settings.game_server_port)) {
            quick_play_args(args, *target, version);
        }
    }
    return LaunchCommand{std::move(*java), std::move(args), dirs.client, {}, true};
}

// Used when the profile has neither a main class nor a class path. It needs no library list: the
// runtime jar is started by its entry class, else a client jar by its own manifest.
LsResult<LaunchCommand> runtime_jar_command(const UserSession& session,
                                            const gravit::ClientProfile& profile,
                                            const LaunchDirs& dirs, const LaunchSettings& settings,
                                            const JavaSearch& java_search) {
    auto java = find_java(dirs.java, java_search);
    if (!java) return fail(std::move(java).error());
    std::vector<std::string> args;
    memory_and_natives(args, dirs, settings.memory_mb);
    args.push_back("-Dquorvane.token=" + session.accessToken);
    args.push_back("-Dquorvane.username=" + session.username);
    if (const fs::path runtime_jar = dirs.runtime / runtime_jar_name;
        platform::path_exists(runtime_jar)) {
        args.insert(args.end(), {"-cp", runtime_jar.string(), std::string(runtime_entry_class)});
    } else {
        std::optional<fs::path> client_jar;
        // Order is preference: with both client.jar and forge.jar present, client.jar is started.
        for (std::string_view name : {"client.jar", "minecraft.jar", "forge.jar"}) {
            if (platform::path_exists(dirs.client / name)) {
                client_jar = dirs.client / name;
                break;
            }
        }
        if (!client_jar) return fail(launch_error(no_client_jar_text));
        args.insert(args.end(), {"-jar", client_jar->string()});
    }
    const std::string version =
        profile.version.empty() ? std::string(default_game_version) : profile.version;
    // With quick join off, a server named by the profile itself is still passed, as one
    // "--server=host:port" argument. The configured game server is considered only with quick join
    // on.
    if (settings.quick_join) {
        if (auto target =
                server_address(profile, settings.game_server_host, settings.game_server_port)) {
            quick_play_args(args, *target, version);
        }
    } else if (auto own = profile_server(profile)) {
        args.push_back(fmt::format("--server={}:{}", own->host, own->port));
    }
    return LaunchCommand{std::move(*java), std::move(args), dirs.client, {}, true};
}

LsResult<LaunchCommand> java_client_command(const UserSession& session,
                                            const gravit::ClientProfile& profile,
                                            const LaunchDirs& dirs, const LaunchSettings& settings,
                                            const JavaSearch& java_search) {
    // Either field is enough for class-path mode. A profile with only a main class therefore ends
    // in the "libraries not loaded" error there, not in runtime-jar mode.
    if (!profile.mainClass.empty() || !profile.classPath.empty()) {
        return class_path_command(session, profile, dirs, settings, java_search);
    }
    return runtime_jar_command(session, profile, dirs, settings, java_search);
}

std::optional<fs::path> find_start_script(const fs::path& client_dir) {
    // The platform's list sets the priority when the folder holds several scripts.
    for (auto name : platform::start_script_names) {
        if (const fs::path p = client_dir / name; platform::path_exists(p)) return p;
    }
    return std::nullopt;
}

// The token and the name are each set under two variable names with equal values. The false at the
// end marks this as no Java command, so spawn_game leaves its arguments in place.
LaunchCommand script_command(const fs::path& script, const UserSession& session,
                             const fs::path& client_dir) {
    auto invocation = platform::script_invocation(script);
    return LaunchCommand{std::move(invocation.program),
                         std::move(invocation.args),
                         client_dir,
                         {{"QUORVANE_TOKEN", session.accessToken},
                          {"QUORVANE_USERNAME", session.username},
                          {"GRAVIT_ACCESS_TOKEN", session.accessToken},
                          {"GRAVIT_USERNAME", session.username}},
                         false};
}

}  // namespace quorvane::launch
