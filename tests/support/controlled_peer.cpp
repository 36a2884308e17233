#include "support/controlled_peer.hpp"

#include <stdexcept>

#include <fmt/format.h>

namespace quorvane::test {

ControlledPeer::ControlledPeer(const std::string& script, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env)
    : process_(script, args, env) {}

void ControlledPeer::control(nlohmann::json command) {
    int ack = ++acks_;
    command["ack"] = ack;
    process_.send(command);
    for (;;) {
        auto line = next("ack");
        if (line.value("ack", 0) == ack) return;
    }
}

nlohmann::json ControlledPeer::next(std::string_view kind, std::chrono::milliseconds limit) {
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

bool ControlledPeer::any(std::string_view kind, std::chrono::milliseconds limit) {
    try {
        next(kind, limit);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::vector<nlohmann::json> ControlledPeer::drain(std::string_view kind,
                                                  std::chrono::milliseconds settle) {
    // A control round trip flushes what the peer printed before it.
    control(nlohmann::json::object());
    std::vector<nlohmann::json> found;
    for (;;) {
        try {
            found.push_back(next(kind, settle));
        } catch (const std::runtime_error&) {
            return found;
        }
    }
}

}  // namespace quorvane::test
