// The launcher's self-update.
#include "lib/command_table.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::pending_task;

void add_update_commands(std::vector<CommandEntry>& t) {
    t.push_back(pending_task("ensure_launcher_updated", App{}, State{}));
    t.push_back(pending_task("check_launcher_update"));
    t.push_back(pending_task("get_launcher_fingerprint"));
}

}  // namespace quorvane::lib
