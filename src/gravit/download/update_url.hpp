#pragma once
// Download addresses on the LaunchServer's web base.
#include <string>
#include <string_view>

namespace quorvane::gravit {

// The base trimmed of white space and trailing "/", and cut before its first "/updates" path
// segment (never inside the host name or a longer segment such as "/updates2").
std::string update_base_url(std::string_view base);

// "{base}/{dir}/{path}" with `base` through update_base_url, the directory left out when the
// base already ends with it, and every segment of `dir` and `path` percent-encoded, so a name
// can never change what the address means. Leading "/" of `path` are dropped; empty segments
// stay.
std::string update_url(std::string_view base, std::string_view dir, std::string_view path);

// Each "/"-separated segment of `path` percent-encoded, joined by "/" again.
std::string encode_path_segments(std::string_view path);

}  // namespace quorvane::gravit
