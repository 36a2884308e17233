// The real window under the test display: the launcher starts with a temporary data directory,
// its page talks to the native side through the real bridge, hears an event, a second start hands
// over to it, and a screenshot is kept in build/artifacts/window.png.
//
// The page is driven by the launcher's test hook (QUORVANE_TEST_HOOK, see src/shell/test_hook.hpp)
// with tests/data/window/page_hook.js.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A generous bound so a broken launcher fails the test instead of hanging it; no speed is asserted.
constexpr auto patience = std::chrono::seconds(90);

class Launcher {
public:
    Launcher(const fs::path& program, const std::vector<std::string>& extra_env, bool capture) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int out[2] = {-1, -1};
        if (capture) {
            EXPECT_EQ(::pipe(out), 0);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            posix_spawn_file_actions_addclose(&actions, out[1]);
        }
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (capture) {
            ::close(out[1]);
            fd_ = out[0];
        }
    }
    ~Launcher() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // The next line starting with "[test-hook] <prefix>", without that tag; empty at the end.
    std::optional<std::string> wait_for(const std::string& prefix) {
        const std::string tag = "[test-hook] " + prefix;
        const auto deadline = Clock::now() + patience;
        for (;;) {
            for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                log_ += line + "\n";
                if (line.starts_with(tag)) return line.substr(std::string("[test-hook] ").size());
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The phase's JSON answer.
    nlohmann::json phase(const std::string& name) {
        auto line = wait_for(name + " ");
        EXPECT_TRUE(line) << "no answer for phase " << name << "; output so far:\n" << log_;
        if (!line) return nullptr;
        return nlohmann::json::parse(line->substr(name.size() + 1), nullptr, false);
    }

    std::optional<int> wait_exit() {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(50000);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string buffer_;
    std::string log_;
};

TEST(Window, PageBridgeEventsSecondStartAndScreenshot) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs a display and a private D-Bus session (scripts/test.sh provides both)";
    }
    quorvane::test::TempDir data;
    const fs::path program = fs::path(QUORVANE_BINARY_DIR) / "quorvane-launcher";
    const std::vector<std::string> env = {
        "LOCALAPPDATA=" + data.path().string(),
        std::string("QUORVANE_TEST_HOOK=") + QUORVANE_TEST_DATA_DIR + "/page_hook.js",
    };
    Launcher first(program, env, true);

    const auto start = first.phase("start");
    ASSERT_TRUE(start.is_object()) << start;
    EXPECT_EQ(start["origin"], "quorvane://app");
    EXPECT_EQ(start["version"], nlohmann::json({{"ok", "0.1.113"}}));
    EXPECT_EQ(start["unknown"], nlohmann::json({{"error", "command Get_app_version not found"}}));
    EXPECT_EQ(start["refused"]["error"],
              "invalid args `ramGb` for command `set_ram_gb`: invalid type: floating point `4.5`, "
              "expected u32");
    EXPECT_TRUE(start["task"].contains("error")) << start["task"];  // a task answered from the runtime
    EXPECT_EQ(start["badWindowOp"], nlohmann::json({{"error", "window operation not allowed: maximize"}}));
    EXPECT_EQ(start["innerWidth"], 1100);
    EXPECT_EQ(start["innerHeight"], 700);
    EXPECT_EQ(start["evalBlocked"], true);  // the content-security policy is in force
    EXPECT_EQ(start["pageSinkInstalled"], true);
    // The launcher created its data directory in the temporary folder.
    EXPECT_TRUE(fs::is_directory(data.path() / "Project Quorvane" / "clients"));

    const auto after = first.phase("after-event");
    ASSERT_TRUE(after.is_object()) << after;
    const nlohmann::json expected_event = {
        {"name", "launcher-update-progress"},
        {"toPage", true},
        {"payload", {{"phase", "check"}, {"percent", 42}, {"message", "test hook"}}}};
    ASSERT_EQ(after["events"].size(), 1u) << after;
    EXPECT_EQ(after["events"][0], expected_event);

    const fs::path artifacts = fs::path(QUORVANE_BINARY_DIR) / "artifacts";
    fs::create_directories(artifacts);
    const fs::path shot = artifacts / "window.png";
    fs::remove(shot);
    const std::string import = "import -window root '" + shot.string() + "'";
    ASSERT_EQ(std::system(import.c_str()), 0);
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // A second start hands over to the first and ends with 0; the first focuses its window.
    Launcher second(program, env, false);
    EXPECT_EQ(second.wait_exit(), std::optional<int>(0));
    EXPECT_TRUE(first.wait_for("focus_main_window"));
    const auto focus = first.phase("after-focus");
    EXPECT_EQ(focus["minimize"], nlohmann::json({{"ok", nullptr}}));
}

}  // namespace
