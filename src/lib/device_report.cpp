#include "lib/device_report.hpp"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "auth_http/http_exchange.hpp"
#include "auth_http/site_reply.hpp"
#include "config/endpoints.hpp"
#include "json/record.hpp"
#include "lib/site_base.hpp"

namespace quorvane::lib {

namespace {

// The token travels in the body (no Authorization header), before the address.
struct DeviceReportBody {
    std::string access_token;
    std::string mac_address;
};

}  // namespace

}  // namespace quorvane::lib

namespace quorvane::json {

template <>
struct RecordTraits<lib::DeviceReportBody> {
    using R = lib::DeviceReportBody;
    static constexpr std::string_view name = "DeviceReportBody";
    static constexpr auto fields = std::make_tuple(field("access_token", &R::access_token),
                                                   field("mac_address", &R::mac_address));
};

}  // namespace quorvane::json

namespace quorvane::lib {

std::optional<std::string> mac_address_string(const std::vector<platform::HardwareAddress>& list) {
    for (const auto& address : list) {
        if (std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; })) {
            continue;
        }
        return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", address[0], address[1],
                           address[2], address[3], address[4], address[5]);
    }
    return std::nullopt;
}

runtime::Task<Result<Ok, std::string>> gravit_report_device(
    std::shared_ptr<auth_http::SessionSource> sessions, boost::asio::thread_pool& pool,
    std::string access_token, DeviceReportOptions options) {
    auto token = co_await auth_http::resolve_access_token(*sessions, std::move(access_token));
    if (!token) co_return fail(std::move(token).error());
    auto mac = mac_address_string(options.adapters());
    if (!mac) {
        std::cerr << "[gravit] device report skipped: no hardware address\n";
        co_return Ok{};
    }
    const std::string base = configured_site_base();
    if (!config::is_allowed_api_host(base)) {
        std::cerr << "[gravit] device report skipped: the site API address is not a trusted "
                     "https origin\n";
        co_return Ok{};
    }
    auth_http::ClientOptions client_options;
    client_options.total_timeout = options.timeout;
    auto client = auth_http::HttpClient::build(std::move(client_options));
    if (!client) co_return fail(std::move(client).error());
    const DeviceReportBody body{std::move(*token), std::move(*mac)};
    auth_http::HttpRequest request{"POST",
                                   base + "/api/session/device",
                                   {{"Content-Type", "application/json", false}},
                                   json::to_json(body)};
    auto reply = co_await auth_http::send(pool, *client, std::move(request), true);
    if (!reply) {
        std::cerr << fmt::format("[gravit] device report failed: {} ({})\n",
                                 auth_http::transport_error_kind(reply.error()),
                                 reply.error().message);
    } else if (!auth_http::is_success(reply->status)) {
        std::cerr << fmt::format("[gravit] device report failed: HTTP {}\n", reply->status);
    }
    co_return Ok{};
}

}  // namespace quorvane::lib
