#include "platform/detached.hpp"
#include "platform/process.hpp"
#include "platform/update_runner.hpp"

namespace quorvane::platform {

Result<void, std::string> validate_runner_script(const std::filesystem::path& script) {
    auto code = run_and_wait({"/bin/sh", "-n", script.string()});
    if (!code) return fail(std::move(code).error());
    if (*code != 0) return fail(std::string("generated sh update runner failed syntax validation"));
    return Ok{};
}

Result<void, std::string> start_update_runner(const std::filesystem::path& script) {
    // Forked twice into a session of its own: the runner is no child of this process, so it
    // neither waits for a reaper nor ends with it.
    auto started = spawn_detached("/bin/sh", {script.string()});
    if (!started) return fail(std::move(started).error());
    return Ok{};
}

}  // namespace quorvane::platform
