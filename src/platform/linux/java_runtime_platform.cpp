#include "platform/java_runtime_platform.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::platform {

namespace fs = std::filesystem;

namespace {

// Run bits wherever the file may be read: 0644 becomes 0755, 0600 becomes 0700.
void add_run_bits(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status)) return;
    const auto perms = status.permissions();
    auto run = fs::perms::owner_exec;
    if ((perms & fs::perms::group_read) != fs::perms::none) run |= fs::perms::group_exec;
    if ((perms & fs::perms::others_read) != fs::perms::none) run |= fs::perms::others_exec;
    fs::permissions(file, run, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

}  // namespace

bool is_executable_file(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

void give_runtime_run_bits(const fs::path& java_dir) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(java_dir / "bin", ec))) {
        for (fs::directory_iterator it(java_dir / "bin", ec), end; !ec && it != end;
             it.increment(ec)) {
            add_run_bits(it->path());
        }
    }
    add_run_bits(java_dir / "lib" / "jspawnhelper");
}

}  // namespace quorvane::platform
