#include "support/proxy_peer.hpp"

#include <cstdlib>

#include <fmt/format.h>

namespace quorvane::test {

ProxyPeer::ProxyPeer() : ControlledPeer("proxy/server.mjs") {
    // libcurl reads these at each transfer; an inherited no_proxy could bypass the stand-in.
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("https_proxy", fmt::format("http://127.0.0.1:{}", port()).c_str(), 1);
}

ProxyPeer::~ProxyPeer() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

std::vector<std::string> ProxyPeer::tunnels() {
    std::vector<std::string> out;
    for (const auto& record : drain("tunnel")) {
        if (record.value("status", 0) == 200) out.push_back(record.value("target", ""));
    }
    return out;
}

}  // namespace quorvane::test
