#pragma once
// The site API client and the requests it sends.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/ip/address.hpp>

#include "auth_http/http_exchange.hpp"
#include "auth_http/settings.hpp"

namespace quorvane::auth_http {

using HostPin = std::pair<std::string, asio::ip::address>;

// The site API client (connection limit and overall limit of `settings`); with a pin, the
// connections for that host go to the address. Fails with "auth_client_build:{}".
Result<HttpClient, std::string> build_auth_client(const std::optional<HostPin>& pin,
                                                  const AuthHttpSettings& settings = {});

// One request: Authorization "Bearer {}" only for a present, non-empty token; a body (JSON text,
// written by its record so that its keys keep their order) with Content-Type "application/json".
HttpRequest authed_request(std::string_view method, std::string url,
                           const std::optional<std::string>& bearer,
                           const std::optional<std::string>& json_body);

}  // namespace quorvane::auth_http
