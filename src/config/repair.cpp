#include "config/repair.hpp"

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/text.hpp"
#include "config/endpoints.hpp"

namespace quorvane::config {

namespace {

using build::site_host;

// Cuts an "/updates" path segment (and what follows) off a LaunchServer web base. Only a
// whole segment after the host counts, so a host such as "updates.example.org" is left alone.
std::string cut_updates_segment(std::string text) {
    std::size_t scheme_end = text.find("://");
    std::size_t path_start = scheme_end == std::string::npos ? 0 : text.find('/', scheme_end + 3);
    if (path_start == std::string::npos) return text;
    constexpr std::string_view segment = "/updates";
    for (std::size_t at = text.find(segment, path_start); at != std::string::npos;
         at = text.find(segment, at + 1)) {
        std::size_t after = at + segment.size();
        if (after == text.size() || text[after] == '/' || text[after] == '?' ||
            text[after] == '#') {
            text.resize(at);
            return std::string(strip_trailing_slashes(text));
        }
    }
    return text;
}

std::string repaired_http_url(std::string_view stored) {
    std::string_view text = trim(stored);
    if (text.empty()) return default_http_url();
    text = strip_trailing_slashes(text);
    if (text.empty()) return default_http_url();
    std::string out = cut_updates_segment(std::string(text));
    if (out == fmt::format("http://{}", site_host) || out == fmt::format("https://{}", site_host) ||
        out == fmt::format("http://{}:9274", site_host)) {
        return default_http_url();
    }
    return out;
}

std::vector<std::string> repaired_fallbacks(const std::vector<std::string>& stored) {
    std::vector<std::string> candidates = stored;
    for (auto& url : default_auth_api_fallback_urls()) candidates.push_back(std::move(url));
    std::vector<std::string> out;
    for (const auto& candidate : candidates) {
        std::string value(strip_trailing_slashes(trim(candidate)));
        if (!is_allowed_api_host(value)) continue;
        if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
    }
    return out;
}

template <class T>
void assign(T& target, T value, bool& changed) {
    if (target != value) {
        target = std::move(value);
        changed = true;
    }
}

}  // namespace

bool repair_config(LauncherConfig& config, const MemoryLimits& limits) {
    bool changed = false;
    assign(config.gravit_ws_url, normalize_ws_url(config.gravit_ws_url), changed);
    assign(config.gravit_http_url, repaired_http_url(config.gravit_http_url), changed);
    if (config.auth_api_url.starts_with(fmt::format("http://{}", site_host))) {
        assign(config.auth_api_url, default_auth_api_url(), changed);
    }
    assign(config.auth_api_fallback_urls, repaired_fallbacks(config.auth_api_fallback_urls),
           changed);
    if (config.gravit_ws_url.starts_with(fmt::format("ws://{}/launchserver", site_host))) {
        assign(config.gravit_ws_url, default_ws_url(), changed);
    }
    assign(config.ram_gb, clamp_ram_gb(config.ram_gb, limits), changed);
    return changed;
}

}  // namespace quorvane::config
