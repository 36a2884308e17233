#pragma once
// Which Java executable starts the game, and which Java version it is.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/launch_server_error.hpp"

namespace quorvane::launch {

// Where a Java runtime is looked for after the profile's own folder.
struct JavaSearch {
    std::optional<std::string> java_home;  // JAVA_HOME when set and valid text
    std::vector<std::filesystem::path> vendor_roots;
    static JavaSearch from_environment();
};

// The profile's runtime ("bin" in the java folder), then JAVA_HOME's, then each installation
// under the vendor folders in listing order. The first that exists wins; no version is tested.
LsResult<std::filesystem::path> find_java(
    const std::filesystem::path& java_dir,
    const JavaSearch& search = JavaSearch::from_environment());

// The feature version (8, 17, 21...) of the runtime that owns `java_executable`: from the
// runtime's "release" file, else by asking the executable itself. None when neither tells.
std::optional<unsigned> java_feature_version(const std::filesystem::path& java_executable);

}  // namespace quorvane::launch
