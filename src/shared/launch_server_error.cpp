#include "shared/launch_server_error.hpp"

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "common/text.hpp"

namespace quorvane {

LaunchServerError LaunchServerError::io(const std::error_code& ec) {
    return {Kind::Io, os_error_text(ec)};
}

LaunchServerError LaunchServerError::io(const std::error_code& ec, std::filesystem::path path) {
    LaunchServerError error(Kind::Io, os_error_text(ec));
    error.path_ = std::move(path);
    return error;
}

std::string LaunchServerError::text_within(const std::filesystem::path& folder) const {
    if (path_.empty()) return text();
    const std::filesystem::path shown = path_.lexically_relative(folder);
    if (shown.empty() || shown == "." || *shown.begin() == "..") return text();
    return fmt::format("IO: {}: {}", message_, lossy_utf8(shown.string()));
}

std::string LaunchServerError::text() const {
    if (!path_.empty()) return fmt::format("IO: {}: {}", message_, lossy_utf8(path_.string()));
    switch (kind_) {
        case Kind::WebSocket: return "WebSocket: " + message_;
        case Kind::Http: return "HTTP: " + message_;
        case Kind::Auth: return "Auth: " + message_;
        case Kind::HashMismatch: return "Hash mismatch: " + message_;
        case Kind::Io: return "IO: " + message_;
        case Kind::Json: return "JSON: " + message_;
        case Kind::Timeout: return "Request timeout";
        case Kind::NotConnected: return "Not connected to LaunchServer";
        case Kind::Launch: return "Launch: " + message_;
        case Kind::ProfileNotFound: return "Profile not found";
    }
    return message_;
}

}  // namespace quorvane
