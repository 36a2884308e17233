#include "admin/admin_request.hpp"

#include <array>

#include <fmt/format.h>

#include "admin/api_error_message.hpp"
#include "auth_http/auth_http_request.hpp"
#include "auth_http/refresh_token.hpp"
#include "auth_http/site_reply.hpp"

namespace quorvane::admin {

namespace {

bool is_admin_method(std::string_view method) {
    static constexpr std::array<std::string_view, 5> methods{"GET", "POST", "PATCH", "PUT",
                                                             "DELETE"};
    for (auto known : methods) {
        if (method == known) return true;
    }
    return false;
}

// The first line of a description: the page shows one line.
std::string_view first_line(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

std::string reply_failure_text(std::string_view description) {
    return fmt::format("Ошибка ответа сервера: {}", first_line(description));
}

runtime::Task<Result<std::optional<std::string>, std::string>> admin_exchange(
    boost::asio::thread_pool& pool, std::string method, std::string path, std::string token,
    std::optional<std::string> json_body, auth_http::AuthHttpSettings settings) {
    if (!is_admin_method(method)) co_return fail(std::string(unsupported_method_text));
    const bool is_delete = method == "DELETE";
    std::optional<std::string> bearer(std::move(token));
    auto response =
        co_await auth_http::auth_http_request(pool, std::move(method), std::move(path),
                                              std::move(bearer), std::move(json_body), settings);
    if (!response) co_return fail(std::move(response).error());
    if (!auth_http::is_success(response->status)) {
        if (auto code = auth_http::api_error_code(*response)) {
            co_return fail(api_error_message(*code));
        }
        co_return fail(
            fmt::format("Ошибка сервера ({})", auth_http::status_with_reason(response->status)));
    }
    if (is_delete) co_return std::optional<std::string>{};
    auto text = response->read_body();
    if (!text) co_return fail(reply_failure_text(text.error()));
    co_return std::optional<std::string>(std::move(*text));
}

}  // namespace quorvane::admin
