#pragma once
// Starting programs the launcher does not wait for (the game, a client's start script), and
// the one short run whose output it reads (asking a Java runtime for its version).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace quorvane::platform {

struct SpawnRequest {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program itself
    std::filesystem::path working_dir;
    // Set on top of the launcher's own environment, in this order.
    std::vector<std::pair<std::string, std::string>> env;
};

// A started child that this handle alone waits for.
class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(std::uint32_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Runs the release actions.
    ~ChildProcess();

    std::uint32_t pid() const { return pid_; }
    // Looks without waiting: none while the child runs, its exit code once it has ended (a
    // signal gives 128 + the signal's number); an error when its status cannot be read.
    Result<std::optional<std::int32_t>, std::error_code> try_wait();
    // Run once when the handle is released: what lives exactly as long as the watch of the child.
    void on_release(std::function<void()> action);

private:
    void release();

    std::uint32_t pid_ = 0;
    std::optional<std::int32_t> exit_code_;
    std::vector<std::function<void()>> release_actions_;
};

// Starts the program in a session of its own, in its working folder, with the standard
// streams inherited and no other descriptor; when that is refused it tries once more in the
// launcher's session. The error is the second try's.
Result<ChildProcess, std::error_code> spawn_detached(const SpawnRequest& request);

// Told the id of a started child before the child has run anything of its program.
using BeforeStart = std::function<void(std::uint32_t)>;

// `spawn_detached` for a program that must never run unnoticed: the child waits until
// `before_start` has been told its id and has returned, and only then becomes the program. A
// launcher that ends before that leaves no program running, as the waiting child ends with it.
Result<ChildProcess, std::error_code> spawn_detached_held(const SpawnRequest& request,
                                                          const BeforeStart& before_start);

// Runs a program to its end with both output streams captured (at most `cap` bytes kept).
// None when it cannot be started or is still running after `limit` (it is then killed).
std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit,
                                          std::size_t cap = 64 * 1024);

}  // namespace quorvane::platform
