#pragma once
// Starts a stand-in server from peers/ as a child process for one test. The peer prints one JSON
// line once it listens (its ports and anything else the test needs) and exits when its stdin
// closes, so a crashed test never leaves it running.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::test {

// The folder of the throw-away test CA (made on first use), also handed to peers.
std::filesystem::path test_ca_dir();

class PeerProcess {
public:
    // `script` is relative to peers/, e.g. "launchserver/server.mjs".
    explicit PeerProcess(const std::string& script, const std::vector<std::string>& args = {},
                         const std::map<std::string, std::string>& env = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The announcement line.
    const nlohmann::json& info() const { return info_; }
    int port(const std::string& key = "port") const { return info_.at(key).get<int>(); }

    // Sends one line of JSON to the peer's control channel (its stdin), for scripting replies.
    void send(const nlohmann::json& command);
    // Reads the next JSON line the peer prints after its announcement (for example a record of
    // what it received); fails the test after `limit`.
    nlohmann::json next_line(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::string buffer_;
    nlohmann::json info_;
};

}  // namespace quorvane::test
