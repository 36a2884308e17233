#include "launch/find_java.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "launch/launch_messages.hpp"
#include "platform/files.hpp"
#include "platform/game_platform.hpp"
#include "platform/java_runtime_platform.hpp"
#include "platform/spawn.hpp"

namespace quorvane::launch {

namespace fs = std::filesystem;

namespace {

fs::path java_in(const fs::path& home) {
    return home / "bin" / platform::runtime_java_name;
}

// "1.8.0_392" -> 8, "17.0.9" -> 17, "21" -> 21, "23-ea" -> 23.
std::optional<unsigned> feature_of(std::string_view version) {
    if (version.starts_with("1.")) version.remove_prefix(2);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), value);
    if (ec != std::errc{} || end == version.data() || value == 0) return std::nullopt;
    return value;
}

// The text between the first `key` and the next double quote.
std::optional<std::string_view> quoted_after(std::string_view text, std::string_view key) {
    const auto at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const auto begin = at + key.size();
    const auto end = text.find('"', begin);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(begin, end - begin);
}

std::optional<unsigned> from_release_file(const fs::path& java_executable) {
    std::ifstream in(java_executable.parent_path().parent_path() / "release");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("JAVA_VERSION=")) continue;
        if (auto v = quoted_after(line, "JAVA_VERSION=\"")) return feature_of(*v);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

JavaSearch JavaSearch::from_environment() {
    JavaSearch search{std::nullopt, platform::vendor_java_roots()};
    if (const char* home = std::getenv("JAVA_HOME"); home && is_valid_utf8(home))
        search.java_home = home;
    return search;
}

LsResult<fs::path> find_java(const fs::path& java_dir, const JavaSearch& search) {
    if (auto own = java_in(java_dir); platform::path_exists(own)) return own;
    if (search.java_home) {
        if (auto from_home = java_in(*search.java_home); platform::path_exists(from_home))
            return from_home;
    }
    for (const auto& root : search.vendor_roots) {
        std::error_code ec;
        fs::directory_iterator it(root, ec);
        if (ec) continue;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            if (auto candidate = java_in(it->path()); platform::path_exists(candidate))
                return candidate;
        }
    }
    return fail(LaunchServerError::launch(std::string(java_not_found_text)));
}

std::optional<unsigned> java_feature_version(const fs::path& java_executable) {
    if (auto v = from_release_file(java_executable)) return v;
    std::error_code ec;
    if (auto real = fs::canonical(java_executable, ec); !ec) {
        if (auto v = from_release_file(real)) return v;
    }
    // Every runtime names its version on the first line: `openjdk version "17.0.9" ...`.
    const auto said =
        platform::run_for_output(java_executable, {"-version"}, std::chrono::seconds(15));
    if (!said) return std::nullopt;
    if (auto v = quoted_after(*said, "version \"")) return feature_of(*v);
    return std::nullopt;
}

}  // namespace quorvane::launch
