#include "auth_http/site_reply.hpp"

namespace quorvane::auth_http {

std::optional<std::string> api_error_code(const HttpResponse& response) {
    auto body = response.read_body();
    if (!body) return std::nullopt;
    auto decoded = json::from_json<ApiErrorBody>(*body);
    if (!decoded) return std::nullopt;
    return std::move(decoded->error);
}

std::string query_part(std::string_view key, std::string_view value) {
    std::string out(key);
    out += '=';
    out += url_encode(value);
    return out;
}

std::string path_with_query(std::string path, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path += i == 0 ? '?' : '&';
        path += parts[i];
    }
    return path;
}

}  // namespace quorvane::auth_http
