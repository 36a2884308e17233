/*
 * Derives the folders of one launch from the data directory and the profile by joining paths
 * alone; an empty Java version or asset folder drops that last part, giving the plain "java"
 * folder or the data directory.
 */
#include "launch/launch_dirs.hpp"

#include "gravit/profile/java_version.hpp"
#include "platform/game_platform.hpp"

namespace quorvane::launch {

namespace fs = std::filesystem;

LaunchDirs launch_dirs(const fs::path& data_dir, const gravit::ClientProfile& profile) {
    const std::string java_version = gravit::profile_java_version(profile);
    return {
        .root = data_dir,
        .client = data_dir / "clients" / gravit::profile_folder_name(profile),
        .java = java_version.empty() ? data_dir / "java" : data_dir / "java" / java_version,
        .runtime = data_dir / "runtime",
        .assets = profile.assetDir.empty() ? data_dir : data_dir / profile.assetDir,
    };
}

fs::path natives_dir(const fs::path& client_dir) {
    fs::path out = client_dir;
    for (auto part : platform::natives_subdir) out /= part;
    return out;
}

fs::path join_unix_path(const fs::path& folder, std::string_view relative) {
    std::string native(relative);
    // Where the preferred separator is already "/", the loop is left out at compile time; on
    // Windows "libraries/a.jar" becomes "libraries\a.jar".
    if constexpr (fs::path::preferred_separator != '/') {
        for (char& c : native) {
            if (c == '/') c = static_cast<char>(fs::path::preferred_separator);
        }
    }
    return folder / native;
}

}  // namespace quorvane::launch
