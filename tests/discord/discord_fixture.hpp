#pragma once
// A temporary runtime folder and data directory for the presence, the Discord stand-in on a
// socket in that folder (support/discord_peer.hpp), and the presence's log read back line by
// line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "build_settings.hpp"
#include "config/data_dir.hpp"
#include "discord/discord_log.hpp"
#include "discord/presence.hpp"
#include "support/discord_peer.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

using namespace std::chrono_literals;

// Short bounds so the silent cases end quickly; no test measures them.
inline constexpr discord::IpcLimits quick{std::chrono::milliseconds(400), 1u << 20};

class DiscordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", (dir / "appdata").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("TMPDIR", (dir / "run").c_str(), 1);
        ::unsetenv("QUORVANE_DISCORD_CLIENT_ID");
        std::filesystem::create_directories(dir / "run");
    }
    void TearDown() override {
        for (const char* name : {"LOCALAPPDATA", "XDG_RUNTIME_DIR", "TMPDIR"}) ::unsetenv(name);
    }

    std::filesystem::path socket() const { return dir / "run" / "discord-ipc-0"; }
    std::filesystem::path log_file() const {
        return config::launcher_data_dir() / discord::discord_log_name;
    }

    // The log's messages (without the time and tab), from line `from` on.
    std::vector<std::string> log_lines(std::size_t from = 0) const {
        std::vector<std::string> out;
        if (!std::filesystem::exists(log_file())) return out;
        const auto text = read_file(log_file());
        std::size_t start = 0;
        for (auto nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
            auto line = text.substr(start, nl - start);
            start = nl + 1;
            auto tab = line.find('\t');
            EXPECT_NE(tab, std::string::npos) << line;
            EXPECT_GT(tab, 0u) << line;
            out.push_back(line.substr(tab + 1));
        }
        return std::vector<std::string>(out.begin() + static_cast<long>(std::min(from, out.size())),
                                        out.end());
    }

    std::shared_ptr<discord::DiscordPresence> make_presence(
        std::optional<std::string> id = std::string("123")) {
        return discord::create_discord_presence(std::move(id), discord::PushThread::Own, quick);
    }

    TempDir dir;
};

inline std::uint32_t own_pid() {
    return static_cast<std::uint32_t>(::getpid());
}

}  // namespace quorvane::test
