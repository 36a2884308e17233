#pragma once
// Tells the site which machine the signed-in player uses: the hardware (MAC) address of the
// first network adapter that has one.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "auth_http/access_token.hpp"
#include "common/result.hpp"
#include "platform/network.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::lib {

// The first address whose six bytes are not all zero, as six upper-case hexadecimal pairs
// joined by ":"; none when there is no such address.
std::optional<std::string> mac_address_string(const std::vector<platform::HardwareAddress>& list);

struct DeviceReportOptions {
    std::chrono::milliseconds timeout{8000};
    std::function<std::vector<platform::HardwareAddress>()> adapters =
        platform::adapter_hardware_addresses;
};

// POST {"access_token","mac_address"} to the configured site base + "/api/session/device".
// Fails only when no token is found; without an address, or when the base is not a trusted
// https site API origin (the token travels in the body), nothing is sent. The outcome of the
// request is not examined, only logged when it failed.
runtime::Task<Result<Ok, std::string>> gravit_report_device(
    std::shared_ptr<auth_http::SessionSource> sessions, boost::asio::thread_pool& pool,
    std::string access_token, DeviceReportOptions options = {});

}  // namespace quorvane::lib
