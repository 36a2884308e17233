#pragma once
// The CONNECT proxy stand-in (peers/proxy), named in `https_proxy` while the object lives: every
// libcurl transfer of this process to an https address then runs through its tunnels.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/controlled_peer.hpp"

namespace quorvane::test {

class ProxyPeer : public ControlledPeer {
public:
    ProxyPeer();
    ~ProxyPeer();
    ProxyPeer(const ProxyPeer&) = delete;
    ProxyPeer& operator=(const ProxyPeer&) = delete;

    // The targets ("host:port") of the tunnels opened since the last call.
    std::vector<std::string> tunnels();

private:
    // The proxy settings of the environment before, restored at the end.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quorvane::test
