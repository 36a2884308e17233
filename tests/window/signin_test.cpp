// Sign-in in the real window against the stand-in LaunchServer: the page's sign-in screen signs
// the demo account in and shows the home screen; a restart restores the session from the Secret
// Service. The screenshot is kept in build/artifacts/signin.png.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "session_store/session_store.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bounds a broken launcher; no speed is asserted.
constexpr auto patience = std::chrono::seconds(120);

// The launcher as a child process whose test-hook lines are read from its standard output.
class LauncherProcess {
public:
    explicit LauncherProcess(const std::vector<std::string>& extra_env) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = (fs::path(QUORVANE_BINARY_DIR) / "quorvane-launcher").string();
        char* argv[] = {path.data(), nullptr};
        int out[2] = {-1, -1};
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
    }
    ~LauncherProcess() {
        stop();
        if (fd_ >= 0) ::close(fd_);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The JSON answer of a hook phase, or null when none came.
    nlohmann::json phase(const std::string& name) {
        const std::string tag = "[test-hook] " + name + " ";
        const auto deadline = Clock::now() + patience;
        for (;;) {
            for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (line.starts_with(tag)) {
                    return nlohmann::json::parse(line.substr(tag.size()), nullptr, false);
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return nullptr;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

void screenshot(const fs::path& file) {
    fs::create_directories(file.parent_path());
    fs::remove(file);
    const std::string import = "import -window root '" + file.string() + "'";
    ASSERT_EQ(std::system(import.c_str()), 0);
    std::ifstream png(file, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(Window, SignInFromThePageThenRestoredAfterARestart) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    // The keyring is shared by the tests of one run: start and end without a saved session.
    ASSERT_TRUE(session_store::delete_session());
    LaunchServerPeer peer;
    TempDir data;
    const fs::path dir = data.path() / "Project Quorvane";
    fs::create_directories(dir);
    const nlohmann::json config = {{"ram_gb", 4},
                                   {"gravit_ws_url", peer.url()},
                                   {"gravit_bearer_token", ""},
                                   {"onboarding_done", true}};
    write_file(dir / "config.json", config.dump(2));
    const std::vector<std::string> env = {
        "LOCALAPPDATA=" + data.path().string(),
        std::string("QUORVANE_TEST_HOOK=") + QUORVANE_TEST_DATA_DIR + "/signin_hook.js",
    };

    {
        LauncherProcess first(env);
        const auto signed_in = first.phase("start");
        ASSERT_TRUE(signed_in.is_object()) << signed_in;
        EXPECT_EQ(signed_in.value("how", ""), "signed-in") << signed_in;
        EXPECT_NE(signed_in.value("text", "").find("demo"), std::string::npos) << signed_in;
        EXPECT_EQ(signed_in.value("splashGone", false), true);
        // The window shows the page's latest frame once the hook's call has returned.
        EXPECT_TRUE(first.phase("after-event").is_object());
        ::sleep(1);
        screenshot(fs::path(QUORVANE_BINARY_DIR) / "artifacts" / "signin.png");
        EXPECT_EQ(peer.next("request").at("type"), "launcher");
        bool auth_seen = false;
        while (!auth_seen) auth_seen = peer.next("request").at("type") == "auth";
    }

    LauncherProcess second(env);
    const auto restored = second.phase("start");
    ASSERT_TRUE(restored.is_object()) << restored;
    EXPECT_EQ(restored.value("how", ""), "restored") << restored;
    EXPECT_NE(restored.value("text", "").find("demo"), std::string::npos) << restored;
    EXPECT_TRUE(second.phase("after-event").is_object());
    ::sleep(1);
    bool restore_seen = false;
    while (!restore_seen) restore_seen = peer.next("request").at("type") == "restore";
    screenshot(fs::path(QUORVANE_BINARY_DIR) / "artifacts" / "signin-restored.png");
    second.stop();
    EXPECT_TRUE(session_store::delete_session());
}

}  // namespace
}  // namespace quorvane::test
