#include <cstdio>
#include <ctime>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "config/data_dir.hpp"
#include "platform/files.hpp"

namespace quorvane::config {

void update_log(std::string_view message) {
    const auto now = fmt::localtime(std::time(nullptr));
    const std::string line = fmt::format("{:%Y-%m-%d %H:%M:%S} [update] {}\n", now, message);
    std::fwrite(line.data(), 1, line.size(), stderr);

    auto dir = launcher_data_dir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    platform::append_to_file(dir / "updater.log", line);
}

}  // namespace quorvane::config
