#include "net/trust.hpp"

#include <cstdlib>

#include "build_settings.hpp"

namespace quorvane::net {

std::optional<std::string> extra_ca_file() {
    const char* path = std::getenv("QUORVANE_EXTRA_CA_FILE");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::string(path);
}

bool is_loopback_name(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    constexpr std::string_view suffix = ".localhost";
    auto lower_equal = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != b[i]) return false;
        }
        return true;
    };
    if (lower_equal(host, "localhost")) return true;
    return host.size() > suffix.size() &&
           lower_equal(host.substr(host.size() - suffix.size()), suffix);
}

std::vector<std::string> doh_resolver_urls() {
    std::vector<std::string> urls;
    if (const char* env = std::getenv("QUORVANE_DOH_RESOLVERS"); env && *env) {
        std::string_view rest(env);
        while (!rest.empty()) {
            auto sep = rest.find(';');
            auto item = rest.substr(0, sep);
            if (!item.empty()) urls.emplace_back(item);
            if (sep == std::string_view::npos) break;
            rest.remove_prefix(sep + 1);
        }
        return urls;
    }
    for (auto url : build::doh_resolvers) urls.emplace_back(url);
    return urls;
}

}  // namespace quorvane::net
