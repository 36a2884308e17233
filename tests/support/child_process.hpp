#pragma once
// A program of the build run as a child process for one test: extra environment, an optional
// standard input to write to, and its standard output read line by line with a time limit.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::test {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> args;  // after the program path
        std::vector<std::string> env;   // "NAME=value", added to (and overriding) the test's own
        std::vector<std::string> unset_env;  // names left out of the child's environment
        bool pipe_stdin = false;             // otherwise the child reads /dev/null
        bool capture_stdout = true;          // otherwise it shares the test's
    };

    ChildProcess(const std::filesystem::path& program, Options options);
    // Ends a child still running (SIGTERM, then SIGKILL).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write_stdin(std::string_view text);
    void close_stdin();

    // The next whole line of its output, or none when the output ends or `limit` passes.
    std::optional<std::string> read_line(std::chrono::milliseconds limit);
    // Everything it printed until its output ends (or `limit` passes), split into lines.
    std::vector<std::string> read_all_lines(std::chrono::milliseconds limit);
    // Every line read so far, for failure messages.
    const std::string& transcript() const { return transcript_; }

    // Its process id while it runs (-1 once it has been waited for).
    int pid() const { return pid_; }
    // Its exit code (128 + signal when a signal ended it), or none when `limit` passes first.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    void terminate();

private:
    int pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::string buffer_;
    std::string transcript_;
};

// A program built into the build tree, e.g. "quorvane-invoke".
std::filesystem::path built_program(const std::string& name);

}  // namespace quorvane::test
