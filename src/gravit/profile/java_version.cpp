#include "gravit/profile/java_version.hpp"

namespace quorvane::gravit {

std::string profile_java_version(const ClientProfile& profile) {
    if (!profile.javaVersion.empty()) return profile.javaVersion;
    if (profile.recommendJavaVersion != 0) return std::to_string(profile.recommendJavaVersion);
    if (profile.minJavaVersion != 0) return std::to_string(profile.minJavaVersion);
    return {};
}

}  // namespace quorvane::gravit
