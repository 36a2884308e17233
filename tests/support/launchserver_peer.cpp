#include "support/launchserver_peer.hpp"

#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>

namespace quorvane::test {

LaunchServerPeer::LaunchServerPeer() : process_("launchserver/server.mjs") {
    setenv("QUORVANE_EXTRA_CA_FILE", (test_ca_dir() / "ca.pem").c_str(), 1);
}

std::string LaunchServerPeer::url(std::string_view host, std::string_view path) const {
    return fmt::format("wss://{}:{}{}", host, process_.port(), path);
}

std::string LaunchServerPeer::silent_url() const {
    return fmt::format("wss://127.0.0.1:{}/api", process_.port("silent_port"));
}

void LaunchServerPeer::control(nlohmann::json command) {
    int ack = ++acks_;
    command["ack"] = ack;
    process_.send(command);
    for (;;) {
        auto line = next("ack");
        if (line.value("ack", 0) == ack) return;
    }
}

nlohmann::json LaunchServerPeer::next(std::string_view kind, std::chrono::milliseconds limit) {
    for (auto it = backlog_.begin(); it != backlog_.end(); ++it) {
        if (it->value("event", "") == kind) {
            auto found = std::move(*it);
            backlog_.erase(it);
            return found;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error(fmt::format("no {} record in time", kind));
        auto line = process_.next_line(left);
        if (line.value("event", "") == kind) return line;
        backlog_.push_back(std::move(line));
    }
}

bool LaunchServerPeer::any(std::string_view kind, std::chrono::milliseconds limit) {
    try {
        next(kind, limit);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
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
