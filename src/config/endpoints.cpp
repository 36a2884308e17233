/*
 * Builds the launcher's server addresses from the build's site host and the settings, in the order
 * they are to be tried. The WebSocket list puts built-in addresses ahead of the configured one.
 * The API list takes its entries from the settings, passes each through is_allowed_api_host, and
 * falls back on the default when none is accepted. Nothing here opens a connection.
 */
#include "config/endpoints.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/text.hpp"
#include "config/launcher_config.hpp"
#include "net/url.hpp"

namespace quorvane::config {

namespace {

using build::site_host;

// The lower-cased host of an absolute URL, or empty when it does not parse.
std::string host_of(std::string_view url) {
    auto parts = net::parse_url(url);
    if (!parts) return {};
    return ascii_lower(parts->host);
}

// Appends each trimmed, slash-stripped candidate the allow-list accepts, once.
void add_allowed(std::vector<std::string>& out, std::string_view candidate) {
    // Cleaned before the check and the duplicate search, so an origin written with and without a
    // final slash is listed once.
    std::string value(strip_trailing_slashes(trim(candidate)));
    if (!is_allowed_api_host(value)) return;
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
}

}  // namespace

std::string default_ws_url() {
    return fmt::format("wss://{}/launchserver/api", site_host);
}
std::string default_http_url() {
    return fmt::format("https://{}/launchserver", site_host);
}
std::string default_auth_api_url() {
    return fmt::format("https://{}", site_host);
}

std::vector<std::string> default_auth_api_fallback_urls() {
    return {fmt::format("https://api.{}", site_host), std::string(build::fallback_api_origin)};
}

std::string normalize_ws_url(std::string_view url) {
    std::string text(trim(url));
    if (text.starts_with("http://"))
        text.replace(0, 7, "ws://");
    else if (text.starts_with("https://"))
        text.replace(0, 8, "wss://");
    if (text.find("/api") != std::string::npos) return text;
    text += text.ends_with('/') ? "api" : "/api";
    return text;
}

std::vector<std::string> ws_url_candidates(std::string_view configured_ws_url) {
    std::vector<std::string> out{default_ws_url(),
                                 fmt::format("wss://api.{}/launchserver/api", site_host),
                                 normalize_ws_url(configured_ws_url)};
    // The address with an explicit port comes last. If the settings already name it, it keeps its
    // earlier place and is not added again.
    std::string direct = fmt::format("wss://{}:9274/api", site_host);
    if (std::find(out.begin(), out.end(), direct) == out.end()) out.push_back(std::move(direct));
    return out;
}

std::vector<std::string> auth_api_candidates(const LauncherConfig& config) {
    std::vector<std::string> out;
    add_allowed(out, config.auth_api_url);
    for (const auto& url : config.auth_api_fallback_urls) add_allowed(out, url);
    // Reached when the settings are empty or every address in them was refused, so callers have at
    // least one base to try.
    if (out.empty()) out.push_back(default_auth_api_url());
    return out;
}

bool is_allowed_api_host(std::string_view url) {
    auto parts = net::parse_url(url);
    if (!parts) return false;
    if (parts->scheme != "https") return false;
    if (parts->path != "/") return false;
    std::string host = ascii_lower(parts->host);
    // Has to come before the comparisons: host_of gives an empty string for a fallback origin that
    // does not parse, and an empty host would then match it.
    if (host.empty()) return false;
    // An exact list: the site's own hosts and the one configured fallback origin, not every
    // host under the serverless-worker domain.
    return host == site_host || host == fmt::format("www.{}", site_host) ||
           host == fmt::format("api.{}", site_host) || host == host_of(build::fallback_api_origin);
}

}  // namespace quorvane::config
