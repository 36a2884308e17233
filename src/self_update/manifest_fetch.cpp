#include "self_update/manifest_fetch.hpp"

#include <fmt/format.h>

#include "auth_http/http_exchange.hpp"
#include "auth_http/refresh_token.hpp"
#include "common/charset.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "net/url.hpp"
#include "platform/update_files.hpp"

namespace quorvane::self_update {

std::string manifest_url(std::string_view auth_api_url) {
    return fmt::format("{}/{}", strip_trailing_slashes(auth_api_url),
                       platform::update_manifest_name());
}

namespace {

std::string header_value(const auth_http::HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (ascii_lower(key) == name) return value;
    }
    return {};
}

std::string transport_text(std::string_view error, std::string_view url) {
    return fmt::format("Не удалось проверить обновления: {} ({})", error, url);
}

}  // namespace

Result<RemoteVersion, std::string> read_manifest_body(std::string_view body,
                                                      std::string_view content_type,
                                                      std::string_view url) {
    const auto charset = content_type_charset(content_type);
    std::string text =
        decode_text(body, charset ? std::optional<std::string_view>(*charset) : std::nullopt);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    auto manifest = remote_version_from_text(text);
    if (!manifest) {
        return fail(
            fmt::format("Некорректный launcher-version.json ({}): {}", url, manifest.error()));
    }
    return std::move(*manifest);
}

runtime::Task<Result<RemoteVersion, std::string>> fetch_launcher_version(
    boost::asio::thread_pool& pool) {
    config::migrate_legacy_layout();
    const auto data_dir = config::launcher_data_dir();
    auto loaded = config::load_config(data_dir);
    const config::LauncherConfig cfg = loaded ? std::move(*loaded) : config::default_config();
    const std::string url = manifest_url(cfg.auth_api_url);

    auth_http::ClientOptions options;
    options.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(manifest_timeout);
    options.max_body_bytes = manifest_body_cap;
    options.follow_https_redirects = true;
    auto client = auth_http::HttpClient::build(std::move(options));
    if (!client) co_return fail(std::move(client).error());

    // What the manifest names is run by the launcher: it comes over https or not at all.
    auto parts = net::parse_url(url);
    if (!parts) co_return fail(transport_text(parts.error(), url));
    if (parts->scheme != "https") {
        co_return fail(
            transport_text(fmt::format("URL scheme not supported: {}", parts->scheme), url));
    }

    auth_http::HttpRequest request{"GET", url, {}, std::nullopt};
    auto exchange = co_await auth_http::send(pool, *client, std::move(request));
    if (!exchange) co_return fail(transport_text(exchange.error().message, url));
    const auth_http::HttpResponse& response = *exchange;
    if (response.status < 200 || response.status > 299) {
        co_return fail(fmt::format("Не удалось проверить обновления: HTTP {} for {}",
                                   auth_http::status_with_reason(response.status), url));
    }
    auto body = response.read_body();
    if (!body) co_return fail(fmt::format("Не удалось прочитать ответ: {}", body.error()));
    co_return read_manifest_body(*body, header_value(response, "content-type"), url);
}

}  // namespace quorvane::self_update
