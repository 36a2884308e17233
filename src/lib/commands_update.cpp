// The launcher's self-update.
#include "lib/command_table.hpp"
#include "lib/self_update_binding.hpp"
#include "self_update/orchestration.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::task;

void add_update_commands(std::vector<CommandEntry>& t) {
    t.push_back(task(
        "ensure_launcher_updated",
        [](AppHandle* app, std::shared_ptr<AppState> s, boost::asio::thread_pool* pool) {
            return ensure_launcher_updated_command(update_context(app, std::move(s), pool));
        },
        App{}, State{}, Pool{}));
    t.push_back(task(
        "check_launcher_update",
        [](boost::asio::thread_pool* pool) { return self_update::check_launcher_update(*pool); },
        Pool{}));
    t.push_back(task(
        "get_launcher_fingerprint",
        [](boost::asio::thread_pool* pool) { return self_update::get_launcher_fingerprint(*pool); },
        Pool{}));
}

}  // namespace quorvane::lib
