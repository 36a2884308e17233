#include "auth_http/auth_http_request.hpp"

#include <vector>

#include <fmt/format.h>

#include "auth_http/auth_client.hpp"
#include "auth_http/doh.hpp"
#include "auth_http/site_config.hpp"
#include "config/endpoints.hpp"
#include "net/url.hpp"

namespace quorvane::auth_http {

namespace {

// A request that may change state on the server is repeated elsewhere only when it surely
// never arrived; after a time-out with the request sent it may already have taken effect.
bool is_idempotent(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "OPTIONS";
}

bool may_move_on(std::string_view method, const TransportFailure& failure) {
    return is_idempotent(method) || !failure.maybe_delivered;
}

std::string transport_text(const TransportFailure& failure, std::string_view base) {
    return fmt::format("auth_transport:{}:{}", transport_error_kind(failure), base);
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

}  // namespace

std::optional<std::string> doh_retry_host(std::string_view base) {
    auto parts = net::parse_url(base);
    if (!parts || parts->scheme != "https") return std::nullopt;
    if (parts->port && *parts->port != "443") return std::nullopt;
    std::optional<std::string> host = parts->host;
    if (host->empty()) return std::nullopt;
    if (host->front() == '[') return std::nullopt;  // an IPv6 literal
    boost::system::error_code ec;
    boost::asio::ip::make_address(*host, ec);
    if (!ec) return std::nullopt;
    return host;
}

runtime::Task<Result<HttpResponse, std::string>> auth_http_request(
    boost::asio::thread_pool& pool, std::string method, std::string path,
    std::optional<std::string> bearer, std::optional<std::string> json_body,
    AuthHttpSettings settings) {
    auto config = load_site_config();
    if (!config) co_return fail(std::move(config).error());
    auto bases = config::auth_api_candidates(*config);
    auto client = build_auth_client(std::nullopt, settings);
    if (!client) co_return fail(std::move(client).error());

    std::vector<std::string> items;
    for (const auto& base : bases) {
        const auto request = authed_request(method, base + path, bearer, json_body);
        auto reply = co_await send(pool, *client, request);
        if (reply) co_return std::move(*reply);
        const auto& failure = reply.error();
        if (!is_unreachable(failure) || !may_move_on(method, failure)) {
            co_return fail(transport_text(failure, base));
        }
        items.push_back(fmt::format("{}:{}", base, transport_error_kind(failure)));

        auto host = doh_retry_host(base);
        if (!host) continue;
        auto addresses = co_await doh_resolve(pool, *host, settings);
        for (const auto& address : addresses) {
            auto pinned = build_auth_client(HostPin{*host, address}, settings);
            if (!pinned) continue;
            auto pinned_reply = co_await send(pool, *pinned, request);
            if (pinned_reply) co_return std::move(*pinned_reply);
            const auto& pinned_failure = pinned_reply.error();
            if (!is_unreachable(pinned_failure) || !may_move_on(method, pinned_failure)) {
                co_return fail(transport_text(pinned_failure, base));
            }
            items.push_back(fmt::format("{}@{}:{}", base, address.to_string(),
                                        transport_error_kind(pinned_failure)));
        }
    }
    co_return fail(
        fmt::format("auth_unreachable:{}", items.empty() ? "no_trusted_endpoint" : join(items)));
}

}  // namespace quorvane::auth_http
