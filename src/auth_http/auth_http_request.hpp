#pragma once
// The one way to the project's site API: the trusted bases in order, each retried through
// addresses from DNS-over-HTTPS when it cannot be reached.
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>

#include "auth_http/http_exchange.hpp"
#include "auth_http/settings.hpp"
#include "common/result.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

// The first response from any base, whatever its status, or one code text: "auth_config:{}",
// "auth_client_build:{}", "auth_transport:{kind}:{base}" or "auth_unreachable:{items}".
// `path` is appended to each base as given (it starts with "/"); `json_body` is the body's JSON
// text. Blocking work runs on `pool`.
runtime::Task<Result<HttpResponse, std::string>> auth_http_request(
    boost::asio::thread_pool& pool, std::string method, std::string path,
    std::optional<std::string> bearer, std::optional<std::string> json_body,
    AuthHttpSettings settings = {});

// The host of a base that may be retried through resolved addresses: an https URL on the
// default port whose host is a name, not an address literal.
std::optional<std::string> doh_retry_host(std::string_view base);

}  // namespace quorvane::auth_http
