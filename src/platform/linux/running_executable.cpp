#include <mutex>
#include <system_error>

#include "common/digest.hpp"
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

std::optional<std::string> running_executable_sha512() {
    static std::once_flag once;
    static std::optional<std::string> digest;
    std::call_once(once, [] {
        if (auto image = running_executable()) digest = file_sha512_base64(*image);
    });
    return digest;
}

}  // namespace quorvane::platform
