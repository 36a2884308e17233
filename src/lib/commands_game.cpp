// The game: deploy, repair, server status, the running game and its log.
#include "config/data_dir.hpp"
#include "game_process/game_commands.hpp"
#include "gravit/servers/server_status.hpp"
#include "lib/command_table.hpp"
#include "lib/deploy_binding.hpp"

namespace quorvane::lib {

using namespace params;
using build_entry::at_once;
using build_entry::task;

namespace {

std::filesystem::path data_dir() {
    config::migrate_legacy_layout();
    return config::launcher_data_dir();
}

}  // namespace

void add_game_commands(std::vector<CommandEntry>& t) {
    t.push_back(at_once(
        "get_game_log_tail",
        [](std::optional<std::uint32_t> lines) {
            return game_process::get_game_log_tail(data_dir(), lines);
        },
        Arg<std::optional<std::uint32_t>>{"lines"}));
    t.push_back(task(
        "gravit_deploy",
        [](AppHandle* app, std::shared_ptr<AppState> s,
           std::shared_ptr<discord::DiscordPresence> presence, boost::asio::thread_pool* pool,
           std::optional<std::string> uuid, std::optional<std::uint32_t> ram_mb,
           std::optional<bool> skip_disk_check) {
            return deploy::gravit_deploy(
                deploy_services(app, std::move(s), std::move(presence), pool),
                {std::move(uuid), ram_mb, skip_disk_check.value_or(false)});
        },
        App{}, State{}, Presence{}, Pool{}, Arg<std::optional<std::string>>{"profileUuid"},
        Arg<std::optional<std::uint32_t>>{"ramMb"}, Arg<std::optional<bool>>{"skipDiskCheck"}));
    t.push_back(task(
        "gravit_repair",
        [](AppHandle* app, std::shared_ptr<AppState> s, boost::asio::thread_pool* pool,
           std::optional<std::string> uuid) {
            return deploy::gravit_repair(deploy_services(app, std::move(s), nullptr, pool),
                                         std::move(uuid));
        },
        App{}, State{}, Pool{}, Arg<std::optional<std::string>>{"profileUuid"}));
    t.push_back(task(
        "gravit_get_server_status",
        [](std::shared_ptr<AppState> s) { return gravit::gravit_get_server_status(s->gravit); },
        State{}));
    t.push_back(task(
        "gravit_is_game_running",
        [](std::shared_ptr<AppState> s) {
            return game_process::gravit_is_game_running(data_dir(), s->game_pid);
        },
        State{}));
}

}  // namespace quorvane::lib
