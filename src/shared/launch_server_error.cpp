#include "shared/launch_server_error.hpp"

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "common/text.hpp"

namespace quorvane {

LaunchServerError LaunchServerError::io(const std::error_code& ec) {
    return {Kind::Io, os_error_text(ec)};
}

LaunchServerError LaunchServerError::io(const std::error_code& ec, std::filesystem::path path) {
    return io(os_error_text(ec), std::move(path));
}

LaunchServerError LaunchServerError::io(std::string message, std::filesystem::path path) {
    LaunchServerError error(Kind::Io, std::move(message));
    error.path_ = std::move(path);
    return error;
}

LaunchServerError LaunchServerError::followed_by(LaunchServerError later) && {
    if (!local() || later.local()) return later;
    then_ = later.text();
    return std::move(*this);
}

std::string LaunchServerError::text_within(const std::filesystem::path& folder) const {
    if (path_.empty()) return text();
    const std::filesystem::path shown = path_.lexically_relative(folder);
    if (shown.empty() || shown == "." || *shown.begin() == "..") return text();
    return with_later(fmt::format("IO: {}: {}", message_, lossy_utf8(shown.string())));
}

std::string LaunchServerError::text() const {
    if (!path_.empty()) {
        return with_later(fmt::format("IO: {}: {}", message_, lossy_utf8(path_.string())));
    }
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

std::string LaunchServerError::with_later(std::string own) const {
    if (then_.empty()) return own;
    return fmt::format("{}; then {}", own, then_);
}

}  // namespace quorvane
