#pragma once
// Requests of the account screens: through the site API client without a token; the site's own
// error codes travel to the page unchanged.
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "auth_http/settings.hpp"
#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::account {

inline constexpr std::string_view response_invalid_text = "auth_response_invalid";

struct AccountLink {
    boost::asio::thread_pool* pool = nullptr;
    auth_http::AuthHttpSettings settings{};
};

// The body of a 2xx reply, or one error text: the client's code text, the site's `error` code,
// "auth_http_status:{}" when an error reply carries none, `response_invalid_text` when the body
// cannot be read. `json_body` is the request body's JSON text.
runtime::Task<Result<std::string, std::string>> account_exchange(
    AccountLink link, std::string method, std::string path, std::optional<std::string> json_body);

// A 2xx body as `Reply` (a record, or nlohmann::json for any JSON document).
template <class Reply>
Result<Reply, std::string> decode_account_reply(const std::string& body) {
    auto decoded = json::from_json<Reply>(body);
    if (!decoded) return fail(std::string(response_invalid_text));
    return std::move(*decoded);
}

template <class Reply>
runtime::Task<Result<Reply, std::string>> account_get_json(AccountLink link, std::string path) {
    std::string method = "GET";
    std::optional<std::string> no_body;
    auto body =
        co_await account_exchange(link, std::move(method), std::move(path), std::move(no_body));
    if (!body) co_return fail(std::move(body).error());
    co_return decode_account_reply<Reply>(*body);
}

// POSTs `request` (a record, written with its keys in the order of its table).
template <class Reply, class Request>
runtime::Task<Result<Reply, std::string>> account_post_json(AccountLink link, std::string path,
                                                            Request request) {
    std::string method = "POST";
    std::optional<std::string> body_json(json::to_json(request));
    auto body =
        co_await account_exchange(link, std::move(method), std::move(path), std::move(body_json));
    if (!body) co_return fail(std::move(body).error());
    co_return decode_account_reply<Reply>(*body);
}

}  // namespace quorvane::account
