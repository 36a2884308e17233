/*
 * Loads, repairs and saves the settings file. load_config starts from the defaults when the file
 * is missing, and otherwise reads, checks and parses it; both ways then pass through
 * repair_config, and the result is saved if it changed. Failures to read, parse or save come back
 * as a ConfigError instead of settings.
 */
#include "config/launcher_config.hpp"

#include "common/os_error.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "config/repair.hpp"
#include "platform/files.hpp"

namespace quorvane::config {

namespace {

ConfigResult<std::string> read_text(const std::filesystem::path& path) {
    auto content = platform::read_whole_file(path);
    if (!content) return fail(ConfigError::io(content.error()));
    // Checked before parsing, so broken bytes are reported as a read error with a fixed text and
    // not as a JSON error.
    if (!is_valid_utf8(*content)) return fail(ConfigError::io(std::string(invalid_utf8_text)));
    return std::move(*content);
}

}  // namespace

ConfigError ConfigError::io(const std::error_code& ec) {
    return io(os_error_text(ec));
}

std::string render_config(const LauncherConfig& config) {
    return json::to_json_pretty(config);
}

ConfigResult<void> save_config(const LauncherConfig& config,
                               const std::filesystem::path& data_dir) {
    auto written = platform::write_file_atomic(data_dir / config_file_name, render_config(config));
    if (!written) return fail(ConfigError::io(written.error()));
    return Ok{};
}

LauncherConfig default_config() {
    LauncherConfig config;
    // The other fields have usable initial values, but this one starts at 0 and depends on the
    // machine.
    config.ram_gb = memory_limits().recommended_gb;
    return config;
}

ConfigResult<LauncherConfig> load_config(const std::filesystem::path& data_dir) {
    const auto path = data_dir / config_file_name;
    LauncherConfig config;
    if (!platform::path_exists(path)) {
        config = default_config();
    } else {
        std::string text = QV_TRY(read_text(path));
        std::string_view body = text;
        bool had_bom = body.starts_with("\xEF\xBB\xBF");
        if (had_bom) body.remove_prefix(3);
        auto parsed = json::from_json<LauncherConfig>(body);
        if (!parsed) return fail(ConfigError::json(parsed.error()));
        config = std::move(*parsed);
        // Saves at once to drop the byte order mark. The result is ignored because the settings
        // are already parsed and usable.
        if (had_bom) (void)save_config(config, data_dir);
    }

    bool changed = repair_config(config, memory_limits());

    // A missing file is written even when the repair changed nothing, so a first run leaves one on
    // disk.
    bool must_save = changed || !platform::path_exists(path);
    if (trim(config.discord_client_id).empty()) {
        config.discord_client_id = std::string(build::discord_app_id);
        must_save = true;
    }
    // Unlike the save above, a failure here fails the whole load.
    if (must_save) QV_TRY_VOID(save_config(config, data_dir));
    return config;
}

}  // namespace quorvane::config
