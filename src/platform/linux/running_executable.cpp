#include <system_error>

#include "platform/launcher_identity.hpp"

namespace quorvane::platform {

std::optional<std::filesystem::path> running_executable() {
    // /proc/self/exe opens the image this process runs, even if the file was replaced since.
    std::error_code ec;
    std::filesystem::path link("/proc/self/exe");
    (void)std::filesystem::read_symlink(link, ec);
    if (ec) return std::nullopt;
    return link;
}

}  // namespace quorvane::platform
