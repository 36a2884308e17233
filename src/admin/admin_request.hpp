#pragma once
// The one request every administration command sends: through the site API client with the
// player's token, the site's error codes turned into the panel's messages.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "auth_http/settings.hpp"
#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::admin {

inline constexpr std::string_view unsupported_method_text = "Неподдерживаемый метод";

// "Ошибка ответа сервера: {}" for a 2xx reply that cannot be read or decoded.
std::string reply_failure_text(std::string_view description);
// The description of a body that is not of the expected shape.
inline constexpr std::string_view decode_failure = "error decoding response body";

// Sends one request (method "GET", "POST", "PATCH", "PUT" or "DELETE", upper case only) and
// answers the body of a 2xx reply, none after a DELETE (its body is not read), or the one error
// text: the client's code text, `api_error_message` of the site's code, "Ошибка сервера ({})"
// with the status and its reason, or `reply_failure_text` for an unreadable body. `json_body` is
// the request body's JSON text.
runtime::Task<Result<std::optional<std::string>, std::string>> admin_exchange(
    boost::asio::thread_pool& pool, std::string method, std::string path, std::string token,
    std::optional<std::string> json_body, auth_http::AuthHttpSettings settings);

// The reply of kind `Reply` (a record, a list of records, or nlohmann::json for any JSON) from
// what `admin_exchange` answered. A DELETE's unread body stands for {"ok":true}.
template <class Reply>
Result<Reply, std::string> decode_admin_reply(const std::optional<std::string>& body) {
    if (!body) {
        if constexpr (std::is_same_v<Reply, nlohmann::json>) {
            return Reply(nlohmann::json::object({{"ok", true}}));
        } else {
            return fail(reply_failure_text(decode_failure));
        }
    }
    auto decoded = json::from_json<Reply>(*body);
    if (!decoded) return fail(reply_failure_text(decode_failure));
    return std::move(*decoded);
}

template <class Reply>
runtime::Task<Result<Reply, std::string>> admin_request(boost::asio::thread_pool& pool,
                                                        std::string method, std::string path,
                                                        std::string token,
                                                        std::optional<std::string> json_body,
                                                        auth_http::AuthHttpSettings settings) {
    auto sent = co_await admin_exchange(pool, std::move(method), std::move(path), std::move(token),
                                        std::move(json_body), settings);
    if (!sent) co_return fail(std::move(sent).error());
    co_return decode_admin_reply<Reply>(*sent);
}

}  // namespace quorvane::admin
