#include "auth_http/network_diagnostics.hpp"

#include <fmt/format.h>

#include "auth_http/auth_client.hpp"
#include "auth_http/doh.hpp"
#include "auth_http/site_config.hpp"
#include "config/endpoints.hpp"
#include "net/url.hpp"
#include "platform/name_lookup.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

namespace {

// The host of a base, or the URL parser's error text.
Result<std::string, std::string> host_of_base(const std::string& base) {
    auto parts = net::parse_url(base);
    if (!parts) return fail(std::move(parts).error());
    std::string out = parts->host;
    // The system resolver takes an IPv6 literal without its brackets.
    if (out.size() >= 2 && out.front() == '[' && out.back() == ']')
        out = out.substr(1, out.size() - 2);
    return out;
}

HttpRequest health_request(const std::string& base) {
    HttpRequest request;
    request.method = "GET";
    request.url = base + "/health";
    return request;
}

}  // namespace

runtime::Task<Result<std::vector<EndpointDiagnostic>, std::string>> network_diagnostics(
    boost::asio::thread_pool& pool, AuthHttpSettings settings) {
    auto config = load_site_config();
    if (!config) co_return fail(std::move(config).error());
    auto client = build_auth_client(std::nullopt, settings);
    if (!client) co_return fail(std::move(client).error());

    std::vector<EndpointDiagnostic> records;
    for (const auto& base : config::auth_api_candidates(*config)) {
        auto host = host_of_base(base);
        if (!host) co_return fail(fmt::format("auth_endpoint_invalid:{}", host.error()));
        EndpointDiagnostic record;
        record.endpoint = base;
        // Every argument is a named local: no temporary with a destructor spans a suspension.
        std::function<bool()> lookup = [h = *host] { return platform::system_resolves(h, 443); };
        auto resolved = co_await runtime::run_blocking(pool, std::move(lookup));
        record.dns = resolved.value_or(false);
        std::string doh_host = *host;
        auto doh_addresses = co_await doh_resolve(pool, std::move(doh_host), settings);
        record.doh = !doh_addresses.empty();
        const HttpRequest health = health_request(base);
        auto reply = co_await send(pool, *client, health, /*head_only=*/true);
        if (reply) {
            record.https_status = reply->status;
        } else {
            record.error_code = std::string(transport_error_kind(reply.error()));
        }
        records.push_back(std::move(record));
    }
    co_return records;
}

std::string write_diagnostics(const std::vector<EndpointDiagnostic>& records) {
    return json::to_json(records);
}

}  // namespace quorvane::auth_http
