#pragma once
// Checks, for every trusted site API base, what the site API transport depends on: the system
// resolver, the DNS-over-HTTPS resolvers and an HTTPS answer from "/health".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "auth_http/settings.hpp"
#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::auth_http {

struct EndpointDiagnostic {
    std::string endpoint;
    bool dns = false;
    bool doh = false;
    std::optional<std::uint16_t> https_status;
    std::optional<std::string> error_code;
};

// One record per base, in order, or "auth_config:{}", "auth_client_build:{}",
// "auth_endpoint_invalid:{}".
runtime::Task<Result<std::vector<EndpointDiagnostic>, std::string>> network_diagnostics(
    boost::asio::thread_pool& pool, AuthHttpSettings settings = {});

// The command's answer: a compact JSON array of the records.
std::string write_diagnostics(const std::vector<EndpointDiagnostic>& records);

}  // namespace quorvane::auth_http

namespace quorvane::json {

template <>
struct RecordTraits<auth_http::EndpointDiagnostic> {
    using D = auth_http::EndpointDiagnostic;
    static constexpr std::string_view name = "EndpointDiagnostic";
    static constexpr auto fields = std::make_tuple(
        field("endpoint", &D::endpoint), field("dns", &D::dns), field("doh", &D::doh),
        field("https_status", &D::https_status), field("error_code", &D::error_code));
};

}  // namespace quorvane::json
