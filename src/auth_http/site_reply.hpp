#pragma once
// What every client of the site API shares about its replies: the error body, the success
// range and the query strings of request paths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth_http/http_exchange.hpp"
#include "json/record.hpp"

namespace quorvane::auth_http {

// The body of every error answer of the site API.
struct ApiErrorBody {
    std::string error;
};

constexpr bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

// The site's error code in the body of `response`, or none when the body cannot be read or is
// not an object with a text `error`.
std::optional<std::string> api_error_code(const HttpResponse& response);

// "key=" and the value percent-encoded byte by byte (unreserved characters kept).
std::string query_part(std::string_view key, std::string_view value);
// The path, then "?" and the parts joined by "&" when there is at least one.
std::string path_with_query(std::string path, const std::vector<std::string>& parts);

}  // namespace quorvane::auth_http

namespace quorvane::json {

template <>
struct RecordTraits<auth_http::ApiErrorBody> {
    static constexpr std::string_view name = "ApiErrorBody";
    static constexpr auto fields = std::make_tuple(field("error", &auth_http::ApiErrorBody::error));
};

}  // namespace quorvane::json
