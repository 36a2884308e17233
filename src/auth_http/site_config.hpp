#pragma once
#include <string>

#include "common/result.hpp"
#include "config/launcher_config.hpp"

namespace quorvane::auth_http {

// The configuration read afresh for one site API operation; a failed load is "auth_config:{}"
// with the loader's text.
Result<config::LauncherConfig, std::string> load_site_config();

}  // namespace quorvane::auth_http
