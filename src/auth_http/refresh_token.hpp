#pragma once
// Renews an OAuth token pair at the site API with the launcher's own bearer token.
#include <memory>
#include <string>

#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json_fwd.hpp>

#include "auth_http/settings.hpp"
#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"
#include "runtime/runtime.hpp"
#include "shared/token_renewal.hpp"

namespace quorvane::auth_http {

// POST "/gravit/refreshtoken" {"refreshToken"} through `auth_http_request`. Fails with
// LaunchServerError::Http (transport code texts, an unreadable or non-JSON body) or ::Auth
// ("refresh failed: HTTP {status}", "refresh: no accessToken").
runtime::Task<LsResult<OAuthToken>> refresh_oauth_token(
    boost::asio::thread_pool& pool, std::string bearer_token, std::string refresh_token,
    AuthHttpSettings settings = {});

// The token pair in a 2xx reply body: a string "accessToken" is required; "refreshToken" and
// "expire" are taken only when they have the right type.
LsResult<OAuthToken> oauth_token_from_refresh_reply(const std::string& body);

// The renewal the LaunchServer link is handed: `refresh_oauth_token` on `pool`.
std::shared_ptr<TokenRenewal> site_token_renewal(boost::asio::thread_pool& pool,
                                                 AuthHttpSettings settings = {});

// "401 Unauthorized", "599 <unknown status code>".
std::string status_with_reason(unsigned status);

}  // namespace quorvane::auth_http
