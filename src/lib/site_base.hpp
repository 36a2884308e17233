#pragma once
// The configured site API address for the requests that go to it alone (the news feed, the
// device report), without the trusted-base list or the DNS-over-HTTPS fallback.
#include <string>

namespace quorvane::lib {

// `auth_api_url` of config.json (the defaults when it cannot be loaded) without trailing "/".
std::string configured_site_base();

}  // namespace quorvane::lib
