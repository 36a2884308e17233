#pragma once
// A signed-in LaunchServer link on the stand-in LaunchServer for the file sync and asset tests:
// the demo account, a data directory in a temporary folder, a folder the stand-in serves, and
// the "deploy-progress" reports collected in order.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/launcher_config.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/session/session_commands.hpp"
#include "gravit/sync/sync_env.hpp"
#include "platform/credential_store.hpp"
#include "runtime/runtime.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

class SyncTest : public ::testing::Test {
protected:
    static constexpr gravit::LinkTimings fast{
        std::chrono::seconds(5),
        {std::chrono::milliseconds(0), std::chrono::milliseconds(20),
         std::chrono::milliseconds(40)},
        std::chrono::seconds(2)};

    void SetUp() override {
        auto config = config::default_config();
        config.gravit_ws_url = peer.url();
        config.gravit_http_url = http_base();
        auto client = gravit::build_gravit_client(config, rt.executor(), store, fast);
        client.ws_urls = {peer.url()};
        lock = std::make_shared<gravit::GravitLock>(rt.executor(), std::move(client));
        auto session = run(rt, gravit::gravit_login(lock, "demo", "demo", "std"));
        ASSERT_TRUE(session) << session.error();
    }

    // The stand-in's web base, "https://127.0.0.1:<port>".
    std::string http_base() const {
        std::string ws = peer.url("127.0.0.1", "");
        return "https" + ws.substr(3);
    }

    // Serves `folder` as the LaunchServer directory `name`.
    void serve(const std::string& name, const std::filesystem::path& folder,
               nlohmann::json options = nlohmann::json::object()) {
        options["name"] = name;
        options["path"] = folder.string();
        peer.control({{"client_dir", std::move(options)}});
    }

    gravit::SyncEnv env() {
        return gravit::SyncEnv{lock,
                               [this](const DeployProgress& p) {
                                   std::lock_guard guard(events_mutex);
                                   events.push_back(p);
                               },
                               &rt.blocking_pool()};
    }

    std::vector<DeployProgress> take_events() {
        std::lock_guard guard(events_mutex);
        return std::exchange(events, {});
    }
    std::vector<std::string> take_phases() {
        std::vector<std::string> phases;
        for (const auto& e : take_events()) phases.push_back(e.phase);
        return phases;
    }

    // The records of one kind that the stand-in wrote since the last call.
    std::vector<nlohmann::json> drain(std::string_view kind) {
        std::vector<nlohmann::json> out;
        for (;;) {
            try {
                out.push_back(peer.next(kind, std::chrono::milliseconds(50)));
            } catch (const std::runtime_error&) {
                return out;
            }
        }
    }
    // The paths the stand-in served over HTTP since the last call.
    std::vector<std::string> served_paths() {
        std::vector<std::string> out;
        for (const auto& r : drain("http")) out.push_back(r.at("path"));
        return out;
    }

    // The types of the requests the stand-in received since the last call.
    std::vector<std::string> request_types() {
        std::vector<std::string> out;
        for (const auto& r : drain("request")) out.push_back(r.value("type", ""));
        return out;
    }

    TempDir tmp;
    std::filesystem::path data_dir = tmp / "data";
    std::filesystem::path served = tmp / "served";
    platform::MemoryCredentialStore store;
    runtime::Runtime rt{2};
    LaunchServerPeer peer;
    std::shared_ptr<gravit::GravitLock> lock;
    std::mutex events_mutex;
    std::vector<DeployProgress> events;
};

}  // namespace quorvane::test
