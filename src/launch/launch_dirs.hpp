#pragma once
// The folders of one launch and the names derived from a profile for them.
#include <filesystem>
#include <string>
#include <string_view>

#include "gravit/profile/client_profile.hpp"

namespace quorvane::launch {

struct LaunchDirs {
    std::filesystem::path root;     // the data directory
    std::filesystem::path client;   // clients/<folder name>
    std::filesystem::path java;     // java/<Java version>, or java itself
    std::filesystem::path runtime;  // runtime
    std::filesystem::path assets;   // <assetDir>, or the data directory itself
};

// Computes the folders; creates nothing.
LaunchDirs launch_dirs(const std::filesystem::path& data_dir, const gravit::ClientProfile& profile);

// The native-library folder of a client folder.
std::filesystem::path natives_dir(const std::filesystem::path& client_dir);

// A "/"-separated path of a profile joined onto a folder with the platform's separator.
std::filesystem::path join_unix_path(const std::filesystem::path& folder,
                                     std::string_view relative);

}  // namespace quorvane::launch
