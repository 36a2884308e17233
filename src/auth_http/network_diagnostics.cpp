#include "auth_http/network_diagnostics.hpp"

#include <netdb.h>
#include <sys/socket.h>


#include <fmt/format.h>

#include "auth_http/auth_client.hpp"
#include "auth_http/doh.hpp"
#include "runtime/runtime.hpp"
#include "auth_http/site_config.hpp"
#include "config/endpoints.hpp"
#include "net/url.hpp"

namespace quorvane::auth_http {

namespace {

// The host of a base, or the URL parser's error text.
Result<std::string, std::string> host_of_base(const std::string& base) {
    auto parts = net::parse_url(base);
    if (!parts) return fail(std::move(parts).error());
    std::string out = parts->host;
    // The system resolver takes an IPv6 literal without its brackets.
    if (out.size() >= 2 && out.front() == '[' && out.back() == ']') out = out.substr(1, out.size() - 2);
    return out;
}

HttpRequest health_request(const std::string& base) {
    HttpRequest request;
    request.method = "GET";
    request.url = base + "/health";
    return request;
}

bool system_resolves(const std::string& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), "443", &hints, &found);
    if (found != nullptr) freeaddrinfo(found);
    return rc == 0;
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
        std::function<bool()> lookup = [h = *host] { return system_resolves(h); };
        record.dns = (co_await runtime::run_blocking(pool, std::move(lookup))).value_or(false);
        record.doh = !(co_await doh_resolve(pool, *host, settings)).empty();
        auto reply = co_await send(pool, *client, health_request(base), /*head_only=*/true);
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
