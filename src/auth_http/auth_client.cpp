#include "auth_http/auth_client.hpp"

#include <fmt/format.h>

namespace quorvane::auth_http {

Result<HttpClient, std::string> build_auth_client(const std::optional<HostPin>& pin,
                                                  const AuthHttpSettings& settings) {
    ClientOptions options;
    options.connect_timeout = settings.connect_timeout;
    options.total_timeout = settings.total_timeout;
    options.max_body_bytes = settings.max_body_bytes;
    if (pin) options.pin = Pin{pin->first, pin->second, settings.pinned_port};
    auto client = HttpClient::build(std::move(options));
    if (!client) return fail(fmt::format("auth_client_build:{}", client.error()));
    return std::move(*client);
}

HttpRequest authed_request(std::string_view method, std::string url,
                           const std::optional<std::string>& bearer,
                           const std::optional<std::string>& json_body) {
    HttpRequest request{std::string(method), std::move(url), {}, {}};
    if (bearer && !bearer->empty()) {
        request.headers.push_back({"Authorization", fmt::format("Bearer {}", *bearer), true});
    }
    if (json_body) {
        request.body = *json_body;
        request.headers.push_back({"Content-Type", "application/json", false});
    }
    return request;
}

}  // namespace quorvane::auth_http
