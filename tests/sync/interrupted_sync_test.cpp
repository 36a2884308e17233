// A sync killed with SIGKILL midway, then run again, completes and every file verifies. The
// killed sync runs in a child process: this test binary started again for the one case below
// that does the work when its environment says so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "gravit/sync/local_scan.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "support/sync_fixture.hpp"

extern char** environ;

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* child_ws = "QUORVANE_SYNC_CHILD_WS";
constexpr const char* child_http = "QUORVANE_SYNC_CHILD_HTTP";
constexpr const char* child_data = "QUORVANE_SYNC_CHILD_DATA";

gravit::ClientProfile slow_profile() {
    gravit::ClientProfile p;
    p.uuid = "6a1f5e2c-3b7d-4c9e-8f10-2d4b6a8c0e13";
    p.title = "Slow";
    p.dirName = "slow";
    return p;
}

// Runs only inside the child started below.
TEST(SyncChild, RunsTheSyncUntilKilled) {
    const char* ws = std::getenv(child_ws);
    if (!ws) GTEST_SKIP() << "runs inside InterruptedSync only";
    runtime::Runtime rt{2};
    platform::MemoryCredentialStore store;
    auto config = config::default_config();
    config.gravit_ws_url = ws;
    config.gravit_http_url = std::getenv(child_http);
    auto client = gravit::build_gravit_client(config, rt.executor(), store);
    client.ws_urls = {ws};
    auto lock = std::make_shared<gravit::GravitLock>(rt.executor(), std::move(client));
    ASSERT_TRUE(run(rt, gravit::gravit_login(lock, "demo", "demo", "std")));
    gravit::SyncEnv env{lock, [](const DeployProgress&) {}, &rt.blocking_pool()};
    const auto profile = slow_profile();
    auto done = run(rt, gravit::sync_full_profile(env, profile, profile.uuid,
                                                  std::getenv(child_data), false, false));
    ASSERT_TRUE(done) << done.error().text();
}

class InterruptedSync : public SyncTest {};

TEST_F(InterruptedSync, KilledThenRunAgainCompletesAndVerifies) {
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i) {
        std::string body(48 * 1024 + i, '\0');
        for (auto& c : body) c = static_cast<char>(random());
        write_file(served / (i < 12 ? "mods" : "lib") / fmt::format("f{:02}.bin", i), body);
    }
    write_file(served / "minecraft.jar", "PK top");
    // About 1.5 s for each body, six at a time: the child is killed while files are in flight.
    serve("slow", served, {{"throttle", 32 * 1024}});

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=SyncChild.RunsTheSyncUntilKilled";
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.push_back(fmt::format("{}={}", child_ws, peer.url()));
    env_strings.push_back(fmt::format("{}={}", child_http, http_base()));
    env_strings.push_back(fmt::format("{}={}", child_data, data_dir.string()));
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                               nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execve(self.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    // Killed once the first files are complete and others are still arriving.
    const fs::path client = data_dir / "clients" / "slow";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto complete = [&] {
        int n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(client, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".bin") ++n;
        }
        return n;
    };
    while (complete() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished before it was killed";
    ASSERT_LT(complete(), 25);

    serve("slow", served);
    const auto profile = slow_profile();
    auto done =
        run(rt, gravit::sync_full_profile(env(), profile, profile.uuid, data_dir, false, false));
    ASSERT_TRUE(done) << done.error().text();
    auto local = gravit::scan_local_dir(client, true);
    auto remote = gravit::scan_local_dir(served, true);
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(*local, *remote) << "every file verifies, nothing else is left";
}

}  // namespace
}  // namespace quorvane::test
