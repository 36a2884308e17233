#pragma once
// A stand-in server from peers/ whose control channel is made synchronous (each command waits
// for the peer's acknowledgement) and whose records are read by kind.
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/peer_process.hpp"

namespace quorvane::test {

class ControlledPeer {
public:
    explicit ControlledPeer(const std::string& script, const std::vector<std::string>& args = {},
                            const std::map<std::string, std::string>& env = {});

    // Sends a control command and waits until the peer has applied it.
    void control(nlohmann::json command);
    // The next record {"event": kind, ...}; records of other kinds are kept for later calls.
    nlohmann::json next(std::string_view kind,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whether a record of that kind arrives within `limit`.
    bool any(std::string_view kind, std::chrono::milliseconds limit);
    // Every record of that kind that has arrived so far (waiting at most `settle` for more).
    std::vector<nlohmann::json> drain(
        std::string_view kind, std::chrono::milliseconds settle = std::chrono::milliseconds(0));

    int port(const std::string& key = "port") const { return process_.port(key); }

private:
    PeerProcess process_;
    std::deque<nlohmann::json> backlog_;
    int acks_ = 0;
};

}  // namespace quorvane::test
