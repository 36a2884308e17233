#include "gravit/profile/java_version.hpp"

#include <fmt/format.h>

namespace quorvane::gravit {

std::string profile_java_version(const ClientProfile& profile) {
    if (!profile.javaVersion.empty()) return profile.javaVersion;
    if (profile.recommendJavaVersion != 0) return std::to_string(profile.recommendJavaVersion);
    if (profile.minJavaVersion != 0) return std::to_string(profile.minJavaVersion);
    return {};
}

LsResult<void> check_java_version(std::string_view version) {
    const bool plain = version != "." && version != ".." &&
                       !(version.size() >= 2 && version[1] == ':') &&
                       version.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
    if (plain) return Ok{};
    return fail(LaunchServerError::launch(
        fmt::format("Java version {:?} is not a plain folder name", version)));
}

}  // namespace quorvane::gravit
