#include "lib/site_base.hpp"

#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"

namespace quorvane::lib {

std::string configured_site_base() {
    config::migrate_legacy_layout();
    auto loaded = config::load_config(config::launcher_data_dir());
    const auto config = loaded ? std::move(*loaded) : config::default_config();
    return std::string(strip_trailing_slashes(config.auth_api_url));
}

}  // namespace quorvane::lib
