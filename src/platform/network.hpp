#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::platform {

// The first six bytes of each network adapter's hardware address, in the order the system lists
// the adapters; loopback adapters are left out. Empty when the query fails.
using HardwareAddress = std::array<std::uint8_t, 6>;
std::vector<HardwareAddress> adapter_hardware_addresses();

}  // namespace quorvane::platform
