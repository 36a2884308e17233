#include "auth_http/site_config.hpp"

#include <fmt/format.h>

#include "config/data_dir.hpp"

namespace quorvane::auth_http {

Result<config::LauncherConfig, std::string> load_site_config() {
    config::migrate_legacy_layout();
    auto loaded = config::load_config(config::launcher_data_dir());
    if (!loaded) return fail(fmt::format("auth_config:{}", loaded.error().text()));
    return std::move(*loaded);
}

}  // namespace quorvane::auth_http
