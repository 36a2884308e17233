#include "deploy/failure_record.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "common/unix_time.hpp"
#include "config/data_dir.hpp"
#include "platform/files.hpp"

namespace quorvane::deploy {

namespace fs = std::filesystem;

std::string step_failure_text(std::int64_t unix_seconds, std::string_view step,
                              std::string_view text) {
    return fmt::format("unix={}\nstep={}\n{}", unix_seconds, step, text);
}

std::string record_step_failure(std::string_view step, std::string text) {
    const std::string line = fmt::format("[deploy] step '{}' failed: {}\n", step, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    const std::int64_t now = unix_now();
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();
    (void)platform::write_file_atomic(data_dir / last_deploy_error_file,
                                      step_failure_text(now, step, text));
    return text;
}

void record_guard_failure(const fs::path& data_dir, std::string_view step, std::string_view text) {
    (void)platform::write_file_atomic(data_dir / last_deploy_error_file,
                                      fmt::format("step={}\n{}", step, text));
}

}  // namespace quorvane::deploy
