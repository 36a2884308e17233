#include "lib/process_modes.hpp"

#include <cstdio>
#include <string_view>

#include "discord/presence_watch.hpp"
#include "update_runner/update_helper.hpp"

namespace quorvane::lib {

bool selects_update_helper(const std::vector<std::string>& args) {
    return args.size() > 1 && args[1] == "--hidden-update";
}

std::optional<PresenceWatchArgs> selects_presence_watch(const std::vector<std::string>& args) {
    bool selected = false;
    PresenceWatchArgs out;
    for (const auto& arg : args) {
        std::string_view a(arg);
        if (a == "--discord-presence") selected = true;
        else if (a.starts_with("--pid=")) out.pid = std::string(a.substr(6));
        else if (a.starts_with("--details=")) out.details = std::string(a.substr(10));
    }
    if (!selected) return std::nullopt;
    return out;
}

bool run_update_helper(const std::vector<std::string>& args) {
    if (!selects_update_helper(args)) return false;
    return update_runner::run_update_helper(args);
}

bool run_presence_watch(const std::vector<std::string>& args) {
    auto chosen = selects_presence_watch(args);
    if (!chosen) return false;
    discord::run_presence_watch(chosen->pid, chosen->details.value_or(""));
    return true;
}

}  // namespace quorvane::lib
