#pragma once
// A temporary data directory, private temporary folder and home; the site API stand-in with the
// test CA trusted; the self-update's context with a recording stand-in for the runner's start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/data_dir.hpp"
#include "runtime/runtime.hpp"
#include "self_update/update_context.hpp"
#include "support/peer_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

// Hands a task's result to a promise. A coroutine function, not a capturing lambda: the lambda
// would be gone before the coroutine resumes.
template <class T>
runtime::Task<void> deliver_to(runtime::Task<T> task, std::promise<T>* done) {
    try {
        done->set_value(co_await std::move(task));
    } catch (...) {
        done->set_exception(std::current_exception());
    }
}

// Runs a task on the runtime and waits for its result on the test thread.
template <class T>
T run_update_task(runtime::Runtime& rt, runtime::Task<T> task) {
    std::promise<T> done;
    rt.spawn(deliver_to(std::move(task), &done));
    return done.get_future().get();
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"appdata", "run", "home"})
            std::filesystem::create_directories(root / sub);
        ::setenv("LOCALAPPDATA", (root / "appdata").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DESKTOP_DIR");
        ::setenv("QUORVANE_EXTRA_CA_FILE", (test_ca_dir() / "ca.pem").c_str(), 1);
        data_dir = config::launcher_data_dir();
        std::filesystem::create_directories(data_dir);
        temp_dir = root / "run" / "quorvane";
        use_base(fmt::format("https://127.0.0.1:{}", site.port()));

        ctx.pool = &rt.blocking_pool();
        ctx.progress = [this](const self_update::LauncherUpdateProgress& p) {
            std::lock_guard lock(mutex);
            events.push_back(p);
        };
        ctx.start_install = [this](const std::filesystem::path& installer,
                                   const std::string& digest) -> Result<void, std::string> {
            std::lock_guard lock(mutex);
            installs.emplace_back(installer, digest);
            return Ok{};
        };
        ctx.exit_process = [this](int code) {
            std::lock_guard lock(mutex);
            exits.push_back(code);
        };
        ctx.exit_delay = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        for (const char* v : {"LOCALAPPDATA", "XDG_RUNTIME_DIR", "QUORVANE_EXTRA_CA_FILE"})
            ::unsetenv(v);
    }

    void use_base(const std::string& base) {
        nlohmann::json config = {{"ram_gb", 4}, {"auth_api_url", base}};
        write_file(data_dir / "config.json", config.dump(2));
    }
    // Sends a control command and waits until the stand-in has taken it.
    nlohmann::json control(const nlohmann::json& command) {
        site.send(command);
        return site.next_line();
    }
    std::string url(const std::string& path) const {
        return fmt::format("https://127.0.0.1:{}{}", site.port(), path);
    }
    std::vector<std::string> log_lines() const {
        std::vector<std::string> out;
        std::string text = read_file(data_dir / "updater.log");
        for (std::size_t at = 0; at < text.size();) {
            auto nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            // Without the "yyyy-MM-dd HH:mm:ss [update] " stamp.
            std::string line = text.substr(at, nl - at);
            out.push_back(line.size() > 29 ? line.substr(29) : line);
            at = nl + 1;
        }
        return out;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : log_lines()) {
            if (l == line) return true;
        }
        return false;
    }

    TempDir root;
    std::filesystem::path data_dir;
    std::filesystem::path temp_dir;
    runtime::Runtime rt{2};
    PeerProcess site{"site-api/server.mjs"};
    self_update::UpdateContext ctx;
    std::mutex mutex;
    std::vector<self_update::LauncherUpdateProgress> events;
    std::vector<std::pair<std::filesystem::path, std::string>> installs;
    std::vector<int> exits;
};

}  // namespace quorvane::test
