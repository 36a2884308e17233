#pragma once
// What every program the launcher starts shares: it begins with no signal blocked and every
// signal at its default action, whatever the launcher's threads had set, and gets its argument
// and environment lists as the C arrays exec takes.
#include <spawn.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.hpp"

extern char** environ;

namespace quorvane::platform {

class DefaultSignalAttributes {
public:
    explicit DefaultSignalAttributes(bool own_session = false) {
        posix_spawnattr_init(&attr_);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (own_session) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attr_, flags);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
    }
    ~DefaultSignalAttributes() { posix_spawnattr_destroy(&attr_); }
    DefaultSignalAttributes(const DefaultSignalAttributes&) = delete;
    DefaultSignalAttributes& operator=(const DefaultSignalAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// In a child between fork and exec (async-signal-safe only): no signal blocked and every signal
// at its default action, as `DefaultSignalAttributes` gives a spawned program.
inline void reset_signals_for_exec() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The null-terminated array of pointers into `items`, which must outlive it.
inline std::vector<char*> c_string_array(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The launcher's environment with the request's variables replacing any of the same name.
inline std::vector<std::string> child_environment(const SpawnRequest& request) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : request.env) replaced = replaced || key == name;
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [key, value] : request.env) out.push_back(key + "=" + value);
    return out;
}

}  // namespace quorvane::platform
