#pragma once
// Where a profile's files live, locally and on the LaunchServer. Every name comes from the
// server, so each is checked to stay inside its folder before any folder is made.
#include <filesystem>
#include <string>

#include "gravit/profile/client_profile.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

inline constexpr std::string_view no_update_dir_text =
    "Profile has no update directory (dir/dirName)";
inline constexpr std::string_view default_asset_index = "1.20.1";

struct ProfileFolders {
    std::string dir_name;      // the client's directory: `dirName`, else `title`
    std::string asset_dir;     // empty: no assets
    std::string java_version;  // empty: no Java stage
    std::string asset_index;   // `assetIndex`, else `version`, else "1.20.1"

    std::filesystem::path client;  // data/clients/<dir_name>
    std::filesystem::path assets;  // data/<asset_dir>
    std::filesystem::path java;    // data/java/<java_version>
    std::filesystem::path java_executable;
    std::filesystem::path asset_index_file;  // assets/indexes/<asset_index>.json
};

// True when the metadata of `path` can be read, following links: something of that name is
// there, whatever it holds.
bool path_present(const std::filesystem::path& path);

// Fails when the profile names no client directory, when a name would reach outside its
// folder ("..", an absolute path, a backslash, an empty component), when the Java version is
// not one plain folder name, or when the asset folder overlaps one of the launcher's own folders.
LsResult<ProfileFolders> profile_folders(const ClientProfile& profile,
                                         const std::filesystem::path& data_dir);

}  // namespace quorvane::gravit
