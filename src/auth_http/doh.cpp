#include "auth_http/doh.hpp"

#include <fmt/format.h>

#include "auth_http/http_exchange.hpp"
#include "net/trust.hpp"

namespace quorvane::auth_http {

namespace ip = boost::asio::ip;

namespace {

// Built outside the coroutine: GCC 12 destroys the array behind a braced list of non-trivial
// values twice when the list appears in a coroutine body.
HttpRequest a_query(const std::string& resolver, const std::string& host) {
    HttpRequest request;
    request.method = "GET";
    request.url = fmt::format("{}?name={}&type=A", resolver, url_encode(host));
    request.headers.push_back(HeaderField{"Accept", "application/dns-json", false});
    return request;
}

}  // namespace

std::vector<ip::address> doh_ipv4_answers(const std::vector<DnsJsonAnswer>& answers) {
    std::vector<ip::address> out;
    for (const auto& answer : answers) {
        if (answer.type != 1) continue;
        boost::system::error_code ec;
        auto v4 = ip::make_address_v4(answer.data, ec);
        if (!ec) {
            out.emplace_back(v4);
            continue;
        }
        // A zone index is no part of an address a resolver hands out.
        if (answer.data.find('%') != std::string::npos) continue;
        auto v6 = ip::make_address_v6(answer.data, ec);
        if (!ec) out.emplace_back(v6);
    }
    return out;
}

runtime::Task<std::vector<ip::address>> doh_resolve(boost::asio::thread_pool& pool,
                                                    std::string host,
                                                    const AuthHttpSettings& settings) {
    ClientOptions options;
    options.total_timeout = settings.doh_timeout;
    auto client = HttpClient::build(std::move(options));
    if (!client) co_return std::vector<ip::address>{};

    for (const auto& resolver : settings.doh_resolvers) {
        const HttpRequest query = a_query(resolver, host);
        auto reply = co_await send(pool, *client, query);
        if (!reply) continue;
        auto body = reply->read_body();
        if (!body) continue;
        auto parsed = json::from_json<DnsJsonResponse>(*body);
        if (!parsed) continue;
        auto addresses = doh_ipv4_answers(parsed->Answer);
        if (!addresses.empty()) co_return addresses;
    }
    co_return std::vector<ip::address>{};
}

}  // namespace quorvane::auth_http
