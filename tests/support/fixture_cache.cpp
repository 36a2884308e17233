#include "support/fixture_cache.hpp"

#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

#include "common/digest.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

std::filesystem::path cached_fixture(const std::string& name, const std::filesystem::path& script) {
    auto key = hex_lower(digest_of(DigestKind::Sha256, read_file(script))).substr(0, 16);
    auto base = std::filesystem::path(QUORVANE_BINARY_DIR) / "test-cache";
    auto folder = base / (name + "-" + key);
    if (std::filesystem::exists(folder)) return folder;
    std::filesystem::create_directories(base);
    auto staging = base / (name + ".making-" + std::to_string(::getpid()));
    std::string cmd = "python3 '" + script.string() + "' '" + staging.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(staging, ec);
        throw std::runtime_error("fixture script failed: " + script.string());
    }
    std::error_code ec;
    std::filesystem::rename(staging, folder, ec);
    // Another process made it first: keep theirs.
    if (ec) std::filesystem::remove_all(staging, ec);
    return folder;
}

}  // namespace quorvane::test
