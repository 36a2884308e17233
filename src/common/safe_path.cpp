/*
 * Checks names and relative paths by their text alone, without touching the file system; the path
 * check applies the component check to each piece between slashes.
 */
#include "common/safe_path.hpp"

namespace quorvane {

bool is_safe_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the set.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool is_safe_relative_path(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!is_safe_component(part)) return false;
        if (slash == std::string_view::npos) return true;
        // "a/" leaves start at the end, so the last part is empty and refused.
        start = slash + 1;
    }
}

}  // namespace quorvane
