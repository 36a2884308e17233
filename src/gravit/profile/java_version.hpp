#pragma once
#include <string>
#include <string_view>

#include "gravit/profile/client_profile.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// The Java version a profile asks for: `javaVersion` when set, else the recommended version,
// else the minimum one (as decimal numbers), else empty. It names the runtime's folder on the
// server and under the local "java" folder.
std::string profile_java_version(const ClientProfile& profile);

// The version names one folder under the data directory's "java" folder and one path segment of
// the runtime's addresses: a plain name, or empty (no runtime of its own). Anything else ("..",
// "17/lib", ...) fails as a launch error naming it.
LsResult<void> check_java_version(std::string_view version);

}  // namespace quorvane::gravit
