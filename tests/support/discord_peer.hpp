#pragma once
// peers/discord: the Discord client's IPC endpoint on a Unix socket, with the frames it receives
// read back as records ("connection", "frame", "closed"), each naming its connection.
#include <chrono>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/peer_process.hpp"

namespace quorvane::test {

class DiscordStandIn {
public:
    explicit DiscordStandIn(const std::filesystem::path& socket, std::string mode = "normal")
        : process_("discord/server.mjs", {"--socket=" + socket.string()}) {
        set_mode(std::move(mode));
    }
    void set_mode(std::string mode) {
        process_.send({{"mode", std::move(mode)}});
        for (;;) {
            auto line = process_.next_line();
            if (line.contains("ok")) return;
            backlog_.push_back(std::move(line));
        }
    }
    // The next record of `kind` ("frame", "connection", "closed"); others before it are dropped.
    nlohmann::json next(const std::string& kind,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        for (;;) {
            nlohmann::json line;
            if (!backlog_.empty()) {
                line = std::move(backlog_.front());
                backlog_.pop_front();
            } else {
                line = process_.next_line(limit);
            }
            if (line.value("event", "") == kind) return line;
        }
    }
    // Whether a record of `kind` arrives within `limit`.
    bool any(const std::string& kind, std::chrono::milliseconds limit) {
        try {
            (void)next(kind, limit);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    std::vector<nlohmann::json> frames(std::size_t count) {
        std::vector<nlohmann::json> out;
        while (out.size() < count) out.push_back(next("frame"));
        return out;
    }

private:
    PeerProcess process_;
    std::deque<nlohmann::json> backlog_;
};

}  // namespace quorvane::test
