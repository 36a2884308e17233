#include "platform/game_platform.hpp"

namespace quorvane::platform {

std::vector<std::filesystem::path> vendor_java_roots() {
    return {"/usr/lib/jvm"};
}

ScriptInvocation script_invocation(const std::filesystem::path& script) {
    return {"/bin/sh", {script.string()}};
}

}  // namespace quorvane::platform
