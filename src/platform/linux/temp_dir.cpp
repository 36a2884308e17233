#include "platform/temp_dir.hpp"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {

std::filesystem::path private_temp_dir(const std::filesystem::path& data_dir) {
    std::error_code ec;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
        if (std::filesystem::is_directory(run, ec)) return std::filesystem::path(run) / "quorvane";
    }
    return data_dir / "tmp";
}

bool ensure_private_temp_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    return (st.st_mode & 0777) == 0700 || ::chmod(dir.c_str(), 0700) == 0;
}

std::string_view installer_download_name() { return "Project-Quorvane-Setup-update.sh"; }

}  // namespace quorvane::platform
