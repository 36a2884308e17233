#include "support/launchserver_peer.hpp"

#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>

namespace quorvane::test {

LaunchServerPeer::LaunchServerPeer(const std::vector<std::string>& args)
    : ControlledPeer("launchserver/server.mjs", args) {
    setenv("QUORVANE_EXTRA_CA_FILE", (test_ca_dir() / "ca.pem").c_str(), 1);
}

std::string LaunchServerPeer::url(std::string_view host, std::string_view path) const {
    return fmt::format("wss://{}:{}{}", host, port(), path);
}

std::string LaunchServerPeer::silent_url() const {
    return fmt::format("wss://127.0.0.1:{}/api", port("silent_port"));
}

std::string refused_url() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto port = acceptor.local_endpoint().port();
    acceptor.close();
    return fmt::format("wss://127.0.0.1:{}/api", port);
}

}  // namespace quorvane::test
