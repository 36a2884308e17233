#include "update_runner/update_helper.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "platform/detached.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/spawn.hpp"
#include "platform/temp_dir.hpp"
#include "platform/update_files.hpp"
#include "self_update/remote_version.hpp"

namespace quorvane::update_runner {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

bool run_update_helper(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1] != "--hidden-update") return false;
    if (args.size() < 3) return true;
    const auto pid = parse_u32_decimal(args[2]);
    if (!pid || args.size() < 4) return true;
    const fs::path data_dir = config::launcher_data_dir();
    const fs::path temp = platform::private_temp_dir(data_dir);
    const fs::path installer = args[3];
    if (!is_file(installer) ||
        !self_update::same_file_path(installer, temp / platform::installer_download_name())) {
        return true;
    }
    std::optional<fs::path> fallback;
    if (args.size() > 4) fallback = fs::path(args[4]);

    // A process that has already ended gets a short pause, a running one at most 15 s.
    if (platform::process_alive(*pid)) {
        platform::wait_for_exit(*pid, std::chrono::seconds(15));
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    const bool ran = platform::run_and_wait_at_most(
        {"/bin/sh", installer.string(), "--prefix=" + data_dir.string(), "--skip-license",
         "--exclude-subdir"},
        std::chrono::minutes(5));
    const fs::path installed = data_dir / platform::launcher_executable_name();
    if (ran && is_file(installed)) {
        (void)platform::spawn_detached({installed, {}, data_dir, {}});
    } else if (!ran && fallback) {
        (void)platform::spawn_detached({*fallback, {}, data_dir, {}});
    }
    std::error_code ec;
    fs::remove(temp / platform::update_helper_name(), ec);
    return true;
}

}  // namespace quorvane::update_runner
