#pragma once
#include <string>

#include "gravit/profile/client_profile.hpp"

namespace quorvane::gravit {

// The Java version a profile asks for: `javaVersion` when set, else the recommended version,
// else the minimum one (as decimal numbers), else empty. It names the runtime's folder on the
// server and under the local "java" folder.
std::string profile_java_version(const ClientProfile& profile);

}  // namespace quorvane::gravit
