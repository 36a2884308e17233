#pragma once
// Fetching the launcher version manifest from the configured site API base.
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "common/result.hpp"
#include "runtime/runtime.hpp"
#include "self_update/remote_version.hpp"

namespace quorvane::self_update {

// The whole manifest request and body together must finish within this long.
inline constexpr std::chrono::seconds manifest_timeout{12};
// A larger body is not read.
inline constexpr std::size_t manifest_body_cap = 1024 * 1024;

// The manifest address: `auth_api_url` without trailing "/" joined with the manifest's name.
std::string manifest_url(std::string_view auth_api_url);

// Reads the configuration (defaults when it cannot be loaded), then GETs the manifest over
// https only and reads it by the Content-Type's character set (a byte-order mark wins). The
// error is the Russian text the update screen shows.
runtime::Task<Result<RemoteVersion, std::string>> fetch_launcher_version(
    boost::asio::thread_pool& pool);

// The body's decoding and strict reading, given the response's Content-Type.
Result<RemoteVersion, std::string> read_manifest_body(std::string_view body,
                                                      std::string_view content_type,
                                                      std::string_view url);

}  // namespace quorvane::self_update
