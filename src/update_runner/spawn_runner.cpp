#include "update_runner/spawn_runner.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "config/data_dir.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/shortcuts.hpp"
#include "platform/temp_dir.hpp"
#include "platform/update_files.hpp"
#include "self_update/remote_version.hpp"

namespace quorvane::update_runner {

namespace fs = std::filesystem;

platform::RunnerValues runner_values(const fs::path& installer,
                                     const std::optional<std::string>& expected_sha512) {
    const fs::path data_dir = config::launcher_data_dir();
    const fs::path product = data_dir / platform::launcher_executable_name();
    const auto places = platform::launcher_shortcut_paths();
    platform::RunnerValues v;
    v.log = data_dir / "updater.log";
    v.installer = self_update::strip_verbatim_prefix(installer);
    v.install_dir = data_dir;
    v.product_exe = product;
    v.backup_exe = data_dir / "backup" / platform::launcher_executable_name();
    v.pid_to_wait = platform::current_pid();
    v.expected_sha512 = expected_sha512.value_or("");
    v.old_exe = platform::current_exe_path().value_or(product);
    v.restart_script = data_dir / platform::restart_script_name();
    v.restart_text = platform::restart_script_text(product, data_dir);
    v.menu_shortcut = places.menu;
    v.desktop_shortcut = places.desktop;
    v.shortcut_text = platform::launcher_shortcut_text(product, data_dir);
    return v;
}

Result<void, std::string> spawn_update_runner(const platform::RunnerValues& values,
                                              const fs::path& script) {
    std::error_code ec;
    fs::create_directories(values.backup_exe.parent_path(), ec);
    if (ec) return fail(os_error_text(ec));
    config::update_log(fmt::format("spawning update runner installer={} expected_exe_sha512={}",
                                   values.installer.string(),
                                   values.expected_sha512.empty() ? "(none)" : "set"));
    if (auto written = platform::write_file_atomic(script, platform::update_runner_script(values));
        !written) {
        return fail(os_error_text(written.error()));
    }
    if (auto valid = platform::validate_runner_script(script); !valid) {
        fs::remove(script, ec);
        config::update_log(
            fmt::format("ERROR: update runner validation failed: {}", valid.error()));
        return fail(std::move(valid).error());
    }
    if (auto started = platform::start_update_runner(script); !started) {
        return fail(std::move(started).error());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    config::update_log("update runner start issued");
    return Ok{};
}

Result<void, std::string> spawn_update_runner(const fs::path& installer,
                                              const std::optional<std::string>& expected_sha512) {
    const fs::path temp = platform::private_temp_dir(config::launcher_data_dir());
    if (!platform::ensure_private_temp_dir(temp)) {
        return fail(fmt::format("the private temporary folder {} cannot be used", temp.string()));
    }
    return spawn_update_runner(runner_values(installer, expected_sha512),
                               temp / platform::update_runner_script_name());
}

}  // namespace quorvane::update_runner
