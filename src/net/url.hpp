#pragma once
// One URL parser for every network client and the settings rules (libcurl's, which follows the
// WHATWG rules closely enough for the https/wss bases we handle).
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace quorvane::net {

struct UrlParts {
    std::string scheme;               // lower case
    std::string host;                 // as written; an IPv6 literal keeps its brackets
    std::optional<std::string> port;  // only when the URL names one
    std::string path;                 // "/" when the URL has none
    std::optional<std::string> query;
};

// Percent-encodes every byte except A-Z, a-z, 0-9, "-", ".", "_" and "~" (as %XX, upper-case
// hex): a query value, or one segment of a path.
std::string percent_encode(std::string_view text);

// Parses an absolute URL of any scheme; the error is the parser's own text.
Result<UrlParts, std::string> parse_url(std::string_view url);

}  // namespace quorvane::net
