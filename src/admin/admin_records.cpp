#include "admin/admin_records.hpp"

#include <vector>

namespace quorvane::admin {

std::string shorten_token(const std::string& token) {
    // Offsets where each character begins, so that a cut never splits one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if ((static_cast<unsigned char>(token[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    if (starts.size() <= 12) return "…";
    return token.substr(0, starts[6]) + "…" + token.substr(starts[starts.size() - 4]);
}

}  // namespace quorvane::admin
