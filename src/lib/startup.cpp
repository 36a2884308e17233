#include "lib/startup.hpp"

#include "auth_http/refresh_token.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "game_process/game_pid.hpp"
#include "gravit/client/gravit_client.hpp"
#include "gravit/download/early_download.hpp"
#include "platform/credential_store.hpp"
#include "platform/process.hpp"
#include "update_runner/shortcuts.hpp"

namespace quorvane::lib {

namespace fs = std::filesystem;

fs::path prepare_data_dir() {
    // A migration that moved an installed launcher re-points its shortcuts.
    config::set_shortcut_repair(&update_runner::repair_shortcuts);
    config::migrate_legacy_layout();
    const fs::path dir = config::launcher_data_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char* sub : {"clients", "assets", "java", "runtime", "avatars"}) {
        fs::create_directory(dir / sub, ec);
    }
    return dir;
}

namespace {

// Whether a staging folder named "<prefix><pid>-<n>" still belongs to a running launcher. The
// clean-up runs before the one-instance check, so a second start must leave the first one's
// folders alone; a name without a process id is a left-over.
bool owned_by_running_launcher(std::string_view name, std::string_view prefix) {
    name.remove_prefix(prefix.size());
    const auto pid = parse_u32_decimal(name.substr(0, name.find('-')));
    return pid && platform::process_runs_this_program(*pid);
}

// Removes the folders in `folder` whose names begin with `prefix`, but those of running
// launchers.
void remove_staging_folders(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || owned_by_running_launcher(name, prefix)) continue;
        // Only folders are staging left-overs; a file or a link of that name stays.
        std::error_code type_ec;
        if (fs::symlink_status(it->path(), type_ec).type() != fs::file_type::directory) continue;
        std::error_code rm_ec;
        fs::remove_all(it->path(), rm_ec);
    }
}

}  // namespace

void remove_jre_staging(const fs::path& data_dir) {
    remove_staging_folders(data_dir / "java", jre_staging_prefix);
}

void remove_deploy_staging(const fs::path& data_dir) {
    remove_staging_folders(data_dir, gravit::staging_folder_prefix);
}

std::optional<std::string> configured_discord_id(const fs::path& data_dir) {
    auto loaded = config::load_config(data_dir);
    if (!loaded) return std::nullopt;
    if (trim(loaded->discord_client_id).empty()) return std::nullopt;
    return std::move(loaded->discord_client_id);
}

std::shared_ptr<AppState> build_app_state(runtime::Runtime& runtime) {
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();
    auto loaded = config::load_config(data_dir);
    const config::LauncherConfig cfg = loaded ? std::move(*loaded) : config::default_config();

    auto state = std::make_shared<AppState>();
    state->credentials = platform::open_system_credential_store();
    auto client = gravit::build_gravit_client(cfg, runtime.executor(), *state->credentials);
    client.token_renewal = auth_http::site_token_renewal(runtime.blocking_pool());
    state->gravit = std::make_shared<GravitLock>(runtime.executor(), std::move(client));
    state->game_pid =
        std::make_shared<GamePidLock>(runtime.executor(), game_process::read_game_pid(data_dir));
    return state;
}

}  // namespace quorvane::lib
