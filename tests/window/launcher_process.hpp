#pragma once
// The launcher's test build in the real window, as a child process whose page-driver lines
// ("[test-hook] <phase> <json>", see tests/window_driver/page_driver.hpp) are read from its output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

// A generous bound so a broken launcher fails the test instead of hanging it; no speed is asserted.
inline constexpr std::chrono::seconds window_patience{120};

inline bool has_display_and_session() {
    return std::getenv("DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

class LauncherProcess {
public:
    // `env` adds to the test's environment; `hook` is a file under tests/data/window, or an
    // absolute path.
    LauncherProcess(std::vector<std::string> env, const std::string& hook, bool capture = true)
        : child_(built_program("quorvane-launcher-test"), options(std::move(env), hook, capture)) {}

    // The next driver line starting with `prefix`, without the "[test-hook] " tag.
    std::optional<std::string> wait_for(const std::string& prefix,
                                        std::chrono::seconds limit = window_patience) {
        const std::string tag = "[test-hook] " + prefix;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto line = child_.read_line(left);
            if (!line) return std::nullopt;
            if (line->starts_with(tag)) return line->substr(std::string("[test-hook] ").size());
        }
    }

    // The JSON answer of a driver phase (or report), or null when none came.
    nlohmann::json phase(const std::string& name, std::chrono::seconds limit = window_patience) {
        auto line = wait_for(name + " ", limit);
        EXPECT_TRUE(line) << "no answer for " << name << "; output so far:\n"
                          << child_.transcript();
        if (!line) return nullptr;
        return nlohmann::json::parse(line->substr(name.size() + 1), nullptr, false);
    }

    std::optional<int> wait_exit(std::chrono::seconds limit = window_patience) {
        return child_.wait_exit(limit);
    }
    void stop() { child_.terminate(); }
    const std::string& transcript() const { return child_.transcript(); }

private:
    static ChildProcess::Options options(std::vector<std::string> env, const std::string& hook,
                                         bool capture) {
        ChildProcess::Options o;
        o.env = std::move(env);
        const std::string path =
            hook.starts_with('/') ? hook : std::string(QUORVANE_TEST_DATA_DIR) + "/" + hook;
        o.env.push_back("QUORVANE_TEST_HOOK=" + path);
        o.capture_stdout = capture;
        return o;
    }

    ChildProcess child_;
};

// A screenshot of the whole test display, checked to be a PNG.
inline void screenshot(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    const std::string import = "import -window root '" + file.string() + "'";
    ASSERT_EQ(std::system(import.c_str()), 0);
    std::ifstream png(file, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// The launcher's data folder under `appdata` set up for the stand-in LaunchServer at `ws_url`, its
// first run done, with `extra` settings besides; its path.
inline std::filesystem::path write_demo_config(
    const std::filesystem::path& appdata, const std::string& ws_url,
    const nlohmann::json& extra = nlohmann::json::object()) {
    const std::filesystem::path dir = appdata / "Project Quorvane";
    std::filesystem::create_directories(dir);
    nlohmann::json config = {{"ram_gb", 4},
                             {"gravit_ws_url", ws_url},
                             {"gravit_bearer_token", ""},
                             {"onboarding_done", true}};
    config.update(extra);
    write_file(dir / "config.json", config.dump(2));
    return dir;
}

// The page driver `name` (a file under tests/data/window) after the shared hook_helpers.js, joined
// into one file in `folder`; its path.
inline std::string hook_with_helpers(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path data_dir(QUORVANE_TEST_DATA_DIR);
    const std::filesystem::path joined = folder / name;
    write_file(joined, read_file(data_dir / "hook_helpers.js") + "\n" + read_file(data_dir / name));
    return joined.string();
}

inline std::filesystem::path artifact(const std::string& name) {
    return std::filesystem::path(QUORVANE_BINARY_DIR) / "artifacts" / name;
}

}  // namespace quorvane::test
