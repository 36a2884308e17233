#include "lib/news_feed.hpp"

#include <iostream>

#include <fmt/format.h>

#include "auth_http/http_exchange.hpp"
#include "auth_http/settings.hpp"
#include "auth_http/site_reply.hpp"
#include "lib/site_base.hpp"

namespace quorvane::lib {

runtime::Task<Result<std::vector<NewsItem>, std::string>> gravit_get_news(
    boost::asio::thread_pool& pool, std::chrono::milliseconds timeout) {
    auth_http::ClientOptions options;
    options.total_timeout = timeout;
    options.max_body_bytes = auth_http::AuthHttpSettings{}.max_body_bytes;
    auto client = auth_http::HttpClient::build(std::move(options));
    if (!client) co_return fail(std::move(client).error());
    auth_http::HttpRequest request{"GET", configured_site_base() + "/api/news", {}, {}};
    auto reply = co_await auth_http::send(pool, *client, std::move(request));
    // The feed is decoration: a site that cannot be reached shows no news, but says why here.
    if (!reply) {
        std::cerr << fmt::format("[gravit] news feed unavailable: {} ({})\n",
                                 auth_http::transport_error_kind(reply.error()),
                                 reply.error().message);
        co_return std::vector<NewsItem>{};
    }
    if (!auth_http::is_success(reply->status)) {
        std::cerr << fmt::format("[gravit] news feed unavailable: HTTP {}\n", reply->status);
        co_return std::vector<NewsItem>{};
    }
    auto body = reply->read_body();
    if (!body) co_return fail(std::move(body).error());
    auto items = json::from_json<std::vector<NewsItem>>(*body);
    if (!items) co_return fail(std::string("error decoding response body"));
    co_return std::move(*items);
}

}  // namespace quorvane::lib
