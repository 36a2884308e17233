#pragma once
// What the self-update needs from the rest of the launcher, handed in by the command layer: the
// pool for blocking work, the update screen's progress, the start of the installation (the update
// runner; tests put a stand-in here), the end of the process and the LaunchServer's opinion of
// this launcher.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "common/result.hpp"
#include "runtime/runtime.hpp"
#include "self_update/progress.hpp"

namespace quorvane::self_update {

struct UpdateContext {
    boost::asio::thread_pool* pool = nullptr;
    ProgressSink progress;
    // Starts the update runner for a verified installer and the digest the installed launcher
    // must have; the error text goes into "Не удалось запустить установку: {}".
    std::function<Result<void, std::string>(const std::filesystem::path& installer,
                                            const std::string& expected_exe_sha512)>
        start_install;
    // Ends the process at once with the code (nothing is shut down).
    std::function<void(int)> exit_process;
    // Connects to the LaunchServer with the launcher handshake under the link's lock; the
    // link's error text, or none when it connected.
    std::function<runtime::Task<std::optional<std::string>>()> probe_launch_server;
    // Between the runner's start and the end of the process.
    std::chrono::milliseconds exit_delay{1500};
};

}  // namespace quorvane::self_update
