#include "account/account_client.hpp"

#include <fmt/format.h>

#include "auth_http/auth_http_request.hpp"
#include "auth_http/site_reply.hpp"

namespace quorvane::account {

runtime::Task<Result<std::string, std::string>> account_exchange(
    AccountLink link, std::string method, std::string path, std::optional<std::string> json_body) {
    std::optional<std::string> no_token;
    auto response = co_await auth_http::auth_http_request(*link.pool, std::move(method),
                                                          std::move(path), std::move(no_token),
                                                          std::move(json_body), link.settings);
    if (!response) co_return fail(std::move(response).error());
    if (!auth_http::is_success(response->status)) {
        if (auto code = auth_http::api_error_code(*response)) co_return fail(std::move(*code));
        co_return fail(fmt::format("auth_http_status:{}", response->status));
    }
    auto text = response->read_body();
    if (!text) co_return fail(std::string(response_invalid_text));
    co_return std::move(*text);
}

}  // namespace quorvane::account
