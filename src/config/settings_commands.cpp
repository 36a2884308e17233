#include "config/settings_commands.hpp"

#include "common/text.hpp"
#include "config/data_dir.hpp"

namespace quorvane::config {

namespace {

CommandResult<LauncherConfig> load_current() {
    migrate_legacy_layout();
    auto config = load_config(launcher_data_dir());
    if (!config) return fail(config.error().text());
    return std::move(*config);
}

template <class Change>
CommandResult<Ok> change_setting(Change&& change) {
    LauncherConfig config = QV_TRY(load_current());
    change(config);
    auto saved = save_config(config, launcher_data_dir());
    if (!saved) return fail(saved.error().text());
    return Ok{};
}

}  // namespace

CommandResult<std::uint32_t> get_ram_gb() {
    LauncherConfig config = QV_TRY(load_current());
    return clamp_ram_gb(config.ram_gb);
}

CommandResult<Ok> set_ram_gb(std::uint32_t ram_gb) {
    return change_setting([&](LauncherConfig& c) { c.ram_gb = clamp_ram_gb(ram_gb); });
}

MemoryLimits get_memory_limits() {
    return memory_limits();
}

CommandResult<std::string> get_locale() {
    LauncherConfig config = QV_TRY(load_current());
    return std::move(config.locale);
}

CommandResult<Ok> set_locale(const std::string& locale) {
    std::string normalized = ascii_lower(trim(locale));
    if (normalized != "ru" && normalized != "en" && normalized != "uk") {
        return fail(std::string(bad_locale_text));
    }
    return change_setting([&](LauncherConfig& c) { c.locale = normalized; });
}

CommandResult<bool> get_quick_join() {
    LauncherConfig config = QV_TRY(load_current());
    return config.quick_join;
}

CommandResult<Ok> set_quick_join(bool enabled) {
    return change_setting([&](LauncherConfig& c) { c.quick_join = enabled; });
}

CommandResult<bool> get_onboarding_done() {
    LauncherConfig config = QV_TRY(load_current());
    return config.onboarding_done;
}

CommandResult<Ok> set_onboarding_done(bool done) {
    return change_setting([&](LauncherConfig& c) { c.onboarding_done = done; });
}

std::string get_install_dir() {
    migrate_legacy_layout();
    return lossy_utf8(launcher_data_dir().string());
}

CommandResult<GameServerInfo> get_game_server_info() {
    LauncherConfig config = QV_TRY(load_current());
    return GameServerInfo{std::move(config.game_server_host), config.game_server_port};
}

}  // namespace quorvane::config
