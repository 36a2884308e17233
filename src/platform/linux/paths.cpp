#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace quorvane::platform {

std::filesystem::path local_data_base() {
    // LOCALAPPDATA wins whatever its content (tests point it at a temporary folder); an empty
    // value gives a relative path, as on the platform where the name comes from.
    if (const char* v = std::getenv("LOCALAPPDATA")) return v;
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    if (home == nullptr || *home == '\0') return ".";
    return std::filesystem::path(home) / ".local" / "share";
}

std::string_view launcher_executable_name() {
    return "quorvane-launcher";
}

}  // namespace quorvane::platform
