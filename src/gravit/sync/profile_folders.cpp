#include "gravit/sync/profile_folders.hpp"

#include <fmt/format.h>

#include "common/safe_path.hpp"
#include "gravit/profile/java_version.hpp"
#include "gravit/sync/folder_overlap.hpp"
#include "json/reader.hpp"
#include "platform/java_runtime_platform.hpp"

namespace quorvane::gravit {

namespace {

LaunchServerError unsafe(std::string_view what, std::string_view value) {
    return LaunchServerError::websocket(fmt::format(
        "Profile {} {} is not a safe relative folder name", what, json::debug_quote(value)));
}

}  // namespace

bool path_present(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::status(path, ec));
}

LsResult<ProfileFolders> profile_folders(const ClientProfile& profile,
                                         const std::filesystem::path& data_dir) {
    ProfileFolders f;
    f.dir_name = profile_folder_name(profile);
    if (f.dir_name.empty())
        return fail(LaunchServerError::websocket(std::string(no_update_dir_text)));
    f.asset_dir = profile.assetDir;
    f.java_version = profile_java_version(profile);
    f.asset_index = !profile.assetIndex.empty() ? profile.assetIndex
                    : !profile.version.empty()  ? profile.version
                                                : std::string(default_asset_index);

    if (!is_safe_relative_path(f.dir_name)) return fail(unsafe("directory", f.dir_name));
    if (!f.asset_dir.empty()) {
        if (!is_safe_relative_path(f.asset_dir))
            return fail(unsafe("asset directory", f.asset_dir));
        if (!is_safe_component(f.asset_index)) return fail(unsafe("asset index", f.asset_index));
        QV_TRY_VOID(check_asset_folder(profile, f.asset_dir));
    }
    QV_TRY_VOID(check_java_version(f.java_version));

    f.client = data_dir / "clients" / f.dir_name;
    f.assets = data_dir / f.asset_dir;
    f.java = data_dir / "java" / f.java_version;
    f.java_executable = f.java / "bin" / platform::runtime_java_name;
    f.asset_index_file = f.assets / "indexes" / (f.asset_index + ".json");
    return f;
}

}  // namespace quorvane::gravit
