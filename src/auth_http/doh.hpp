#pragma once
// Name lookup over public DNS-over-HTTPS JSON resolvers, used when a site API base cannot be
// reached through the system's resolver.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/thread_pool.hpp>

#include "auth_http/settings.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

struct DnsJsonAnswer {
    std::string data;
    std::uint16_t type = 0;
};

struct DnsJsonResponse {
    std::vector<DnsJsonAnswer> Answer;
};

// The "data" of each type-1 answer that reads as an IP address, in order, duplicates kept.
std::vector<boost::asio::ip::address> doh_ipv4_answers(const std::vector<DnsJsonAnswer>& answers);

// Asks the resolvers in order (an A query each) and returns the first non-empty list of
// addresses; empty when none helps. Never fails.
runtime::Task<std::vector<boost::asio::ip::address>> doh_resolve(
    boost::asio::thread_pool& pool, std::string host, const AuthHttpSettings& settings = {});

}  // namespace quorvane::auth_http

namespace quorvane::json {

template <>
struct RecordTraits<auth_http::DnsJsonAnswer> {
    static constexpr std::string_view name = "DnsJsonAnswer";
    static constexpr auto fields =
        std::make_tuple(field("data", &auth_http::DnsJsonAnswer::data),
                        field("type", &auth_http::DnsJsonAnswer::type));
};

template <>
struct RecordTraits<auth_http::DnsJsonResponse> {
    static constexpr std::string_view name = "DnsJsonResponse";
    static constexpr auto fields =
        std::make_tuple(field("Answer", &auth_http::DnsJsonResponse::Answer).optional());
};

}  // namespace quorvane::json
