#include "discord/discord_log.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "common/unix_time.hpp"
#include "config/data_dir.hpp"
#include "platform/files.hpp"

namespace quorvane::discord {

namespace {

// Lines of one process keep their order across the threads that log.
std::mutex log_order;

}  // namespace

void discord_log(std::string_view message) {
    config::migrate_legacy_layout();
    const auto dir = config::launcher_data_dir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const auto now = unix_now();
    const auto line = fmt::format("{}\t{}\n", now > 0 ? now : 0, message);
    const auto echo = fmt::format("[discord-rpc] {}\n", message);
    std::lock_guard lock(log_order);
    platform::append_to_file(dir / discord_log_name, line);
    std::fputs(echo.c_str(), stderr);
}

}  // namespace quorvane::discord
