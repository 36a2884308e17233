#include "update_runner/cleanup.hpp"

#include <algorithm>
#include <string>

#include "config/data_dir.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace quorvane::update_runner {

namespace fs = std::filesystem;

namespace {

// Component-wise containment on one normal form, so "/a/./b" and "/a/b" compare equal.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) a = inner.lexically_normal();
    fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) b = outer.lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

void cleanup_stale_temp(const fs::path& temp_dir, const std::optional<fs::path>& running_exe,
                        std::chrono::system_clock::time_point now) {
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        const std::string name = entry.filename().string();
        if (!name.starts_with("quorvane-extract") && !name.starts_with("quorvane-test-extract")) {
            continue;
        }
        if (running_exe && lies_inside(*running_exe, entry)) {
            config::update_log("skip cleanup of running extract dir " + entry.string());
            continue;
        }
        std::error_code type_ec;
        if (fs::symlink_status(entry, type_ec).type() == fs::file_type::directory) {
            std::error_code rm_ec;
            fs::remove_all(entry, rm_ec);
        }
    }

    // The installer download, verified or still arriving, once left alone for seven days.
    fs::path partial = temp_dir / platform::installer_download_name();
    partial += ".part";
    for (const fs::path& installer : {temp_dir / platform::installer_download_name(), partial}) {
        std::error_code time_ec;
        const auto written = fs::last_write_time(installer, time_ec);
        if (time_ec) continue;
        const auto written_sys = std::chrono::file_clock::to_sys(written);
        if (written_sys >= now) continue;  // a time in the future counts as not passed
        const auto age = std::chrono::floor<std::chrono::seconds>(now - written_sys);
        if (age > stale_installer_age) {
            std::error_code rm_ec;
            fs::remove(installer, rm_ec);
        }
    }
}

void cleanup_stale_temp() {
    const fs::path temp = platform::private_temp_dir(config::launcher_data_dir());
    cleanup_stale_temp(temp, platform::current_exe_path(), std::chrono::system_clock::now());
}

}  // namespace quorvane::update_runner
