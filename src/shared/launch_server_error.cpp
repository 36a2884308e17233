#include "shared/launch_server_error.hpp"

#include "common/os_error.hpp"

namespace quorvane {

LaunchServerError LaunchServerError::io(const std::error_code& ec) {
    return {Kind::Io, os_error_text(ec)};
}

std::string LaunchServerError::text() const {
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
