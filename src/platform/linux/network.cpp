#include "platform/network.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <algorithm>

namespace quorvane::platform {

std::vector<HardwareAddress> adapter_hardware_addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<HardwareAddress> out;
    // Link-layer entries (AF_PACKET) carry the hardware address, one per adapter.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        HardwareAddress address{};
        std::copy_n(link->sll_addr, address.size(), address.begin());
        out.push_back(address);
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace quorvane::platform
