#pragma once
// Built-in endpoints and the ordered endpoint lists the network code tries in turn.
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::config {

struct LauncherConfig;

std::string default_ws_url();        // "wss://" + site host + "/launchserver/api"
std::string default_http_url();      // "https://" + site host + "/launchserver"
std::string default_auth_api_url();  // "https://" + site host
std::vector<std::string> default_auth_api_fallback_urls();

// Trimmed; an http(s) scheme turned into ws(s); "/api" appended unless the text holds one.
std::string normalize_ws_url(std::string_view url);
// The LaunchServer WebSocket endpoints in the order they are tried.
std::vector<std::string> ws_url_candidates(std::string_view configured_ws_url);
// The trusted site API bases in the order they are tried, never empty, no trailing "/".
std::vector<std::string> auth_api_candidates(const LauncherConfig& config);
// An https origin (path empty or "/") on one of the site's own API hosts or the configured
// fallback origin's host.
bool is_allowed_api_host(std::string_view url);

}  // namespace quorvane::config
