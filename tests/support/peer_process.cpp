#include "support/peer_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace quorvane::test {

std::filesystem::path test_ca_dir() {
    if (const char* dir = std::getenv("QUORVANE_TEST_CA_DIR"); dir && *dir) return dir;
    auto dir = std::filesystem::path(QUORVANE_BINARY_DIR) / "test-ca";
    if (!std::filesystem::exists(dir / "server.pem")) {
        std::string cmd = std::string("bash '") + QUORVANE_SOURCE_DIR + "/scripts/make-test-ca.sh' '" +
                          dir.string() + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make the test CA");
    }
    setenv("QUORVANE_TEST_CA_DIR", dir.c_str(), 1);
    return dir;
}

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    auto ca = test_ca_dir();
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);

    std::string script_path = std::string(QUORVANE_SOURCE_DIR) + "/peers/" + script;
    std::vector<std::string> argv_s{"node", script_path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    merged["QUORVANE_TEST_CA_DIR"] = ca.string();
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_s;
    for (const auto& [k, v] : merged) env_s.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    stdin_fd_ = in_pipe[1];
    stdout_fd_ = out_pipe[0];
    if (rc != 0) throw std::runtime_error("cannot start node for " + script);
    info_ = next_line(std::chrono::seconds(20));
}

PeerProcess::~PeerProcess() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
        // Give the peer a moment to leave on its own, then make sure it is gone.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            usleep(10000);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (stdout_fd_ >= 0) close(stdout_fd_);
}

void PeerProcess::send(const nlohmann::json& command) {
    std::string line = command.dump() + "\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(stdin_fd_, p, left);
        if (n <= 0) throw std::runtime_error("peer control channel closed");
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

nlohmann::json PeerProcess::next_line(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return nlohmann::json::parse(line);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("peer said nothing in time");
        pollfd pfd{stdout_fd_, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(stdout_fd_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("peer ended before answering");
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace quorvane::test
