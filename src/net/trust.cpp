#include "net/trust.hpp"

#include <cstdlib>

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

}  // namespace quorvane::net
