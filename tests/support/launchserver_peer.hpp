#pragma once
// The stand-in LaunchServer (peers/launchserver) for one test.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/runtime.hpp"
#include "support/controlled_peer.hpp"

namespace quorvane::test {

class LaunchServerPeer : public ControlledPeer {
public:
    // Starts the peer and trusts the test CA through QUORVANE_EXTRA_CA_FILE; `args` go to the
    // peer's command line (for example "--site-api=<base>" or "--state=FILE").
    explicit LaunchServerPeer(const std::vector<std::string>& args = {});

    // "wss://<host>:<port><path>" of the WebSocket API.
    std::string url(std::string_view host = "127.0.0.1", std::string_view path = "/api") const;
    // A port that accepts TCP and never answers.
    std::string silent_url() const;
};

// A loopback URL where nothing listens.
std::string refused_url();

// Runs a task on the runtime and waits for its result.
template <class T>
T run(runtime::Runtime& rt, runtime::Task<T> task) {
    std::optional<T> out;
    runtime::asio::co_spawn(
        rt.executor(), [&]() -> runtime::Task<void> { out.emplace(co_await std::move(task)); },
        runtime::asio::use_future)
        .get();
    return std::move(*out);
}

inline void run(runtime::Runtime& rt, runtime::Task<void> task) {
    runtime::asio::co_spawn(rt.executor(), std::move(task), runtime::asio::use_future).get();
}

}  // namespace quorvane::test
