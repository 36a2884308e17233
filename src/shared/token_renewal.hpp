#pragma once
// Renewal of an OAuth token pair. The site API transport provides it; the LaunchServer link's
// session upkeep receives it from the start-up, so neither includes the other.
#include <string>

#include "shared/launch_server_error.hpp"
#include "shared/user_session.hpp"
#include "runtime/runtime.hpp"

namespace quorvane {

class TokenRenewal {
public:
    virtual ~TokenRenewal() = default;
    // A new pair for `refresh_token`, presented with the launcher's `bearer_token`; the pair's
    // count-down is not started here.
    virtual runtime::Task<LsResult<OAuthToken>> renew(std::string bearer_token,
                                                      std::string refresh_token) = 0;
};

}  // namespace quorvane
