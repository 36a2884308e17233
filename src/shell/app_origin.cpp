#include "shell/app_origin.hpp"

#include <string_view>

#include "common/text.hpp"

namespace quorvane::shell {

bool is_app_uri(const char* uri) {
    if (uri == nullptr) return false;
    const std::string_view text(uri);
    const std::string_view scheme(page_scheme);
    // The scheme is case-insensitive; what follows it must be the host alone, since a port or a
    // user part would sit before the first '/', '?' or '#'.
    if (ascii_lower(text.substr(0, scheme.size())) != scheme) return false;
    std::string_view rest = text.substr(scheme.size());
    if (!rest.starts_with("://")) return false;
    rest.remove_prefix(3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return authority == "app";
}

}  // namespace quorvane::shell
