#include "keybinds/keybinds.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/os_error.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "config/data_dir.hpp"
#include "json/record.hpp"
#include "platform/files.hpp"

namespace quorvane::keybinds {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view keybinds_file = "keybinds.json";
constexpr std::string_view client_keybinds_file = "quorvane_keybinds.json";
constexpr std::string_view options_file = "options.txt";

LaunchServerError launch_error(const std::error_code& ec) {
    return LaunchServerError::launch(os_error_text(ec));
}

bool is_binding_name(std::string_view name) {
    return name.starts_with("key_");
}

LsResult<void> create_dirs(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(launch_error(ec));
    return Ok{};
}

// A file that already says the same is not written again (each launch applies the settings).
LsResult<void> write_text(const fs::path& path, std::string_view text) {
    auto written = platform::write_file_if_changed(path, text);
    if (!written) return fail(launch_error(written.error()));
    return Ok{};
}

// A missing file is empty text; one that cannot be read as UTF-8 is an error.
LsResult<std::string> read_options_text(const fs::path& client_dir) {
    const fs::path path = client_dir / options_file;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::string();
    auto text = platform::read_whole_file(path);
    if (!text) return fail(launch_error(text.error()));
    if (!is_valid_utf8(*text)) {
        return fail(LaunchServerError::launch(std::string(invalid_utf8_text)));
    }
    return std::move(*text);
}

// options.txt is line-based: a line break inside a written name or value would smuggle in
// settings of its own.
LsResult<void> check_option_lines(const BindingMap& binds) {
    for (const auto& [name, value] : binds) {
        if (is_binding_name(name) && (has_line_break(name) || has_line_break(value))) {
            return fail(
                LaunchServerError::launch("options.txt values must not contain line breaks"));
        }
    }
    return Ok{};
}

}  // namespace

BindingMap keybind_entries(const nlohmann::json& object) {
    BindingMap out;
    if (!object.is_object()) return out;
    for (const auto& [name, value] : object.items()) {
        if (is_binding_name(name) && value.is_string()) {
            out.insert_or_assign(name, value.get<std::string>());
        }
    }
    return out;
}

BindingMap load_saved_keybinds(const fs::path& data_dir) {
    auto text = platform::read_whole_file(data_dir / keybinds_file);
    if (!text || !is_valid_utf8(*text)) return {};
    auto tree = json::parse_value(*text);
    if (!tree) return {};
    return keybind_entries(*tree);
}

LsResult<void> save_keybinds(const fs::path& data_dir, const BindingMap& binds) {
    QV_TRY_VOID(create_dirs(data_dir));
    return write_text(data_dir / keybinds_file, json::to_json_pretty(binds));
}

std::optional<fs::path> find_client_dir(const fs::path& data_dir) {
    const fs::path clients = data_dir / "clients";
    std::error_code ec;
    if (fs::is_directory(clients / "ProjectQuorvane", ec)) return clients / "ProjectQuorvane";
    std::vector<fs::path> folders;
    fs::directory_iterator it(clients, ec);
    if (ec) return std::nullopt;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kind_ec;
        if (fs::is_directory(it->path(), kind_ec)) folders.push_back(it->path());
    }
    if (folders.empty()) return std::nullopt;
    return *std::min_element(folders.begin(), folders.end());
}

LsResult<void> apply_keybinds_to_client(const fs::path& client_dir, const BindingMap& binds) {
    if (binds.empty()) return Ok{};
    QV_TRY_VOID(check_option_lines(binds));
    QV_TRY_VOID(create_dirs(client_dir));
    std::string text = QV_TRY(read_options_text(client_dir));
    for (const auto& [name, value] : binds) {
        if (is_binding_name(name)) text = set_options_value(text, name, value);
    }
    QV_TRY_VOID(write_text(client_dir / options_file, text));
    return write_text(client_dir / client_keybinds_file, json::to_json_pretty(binds));
}

LsResult<void> apply_game_language(const fs::path& client_dir,
                                   std::string_view interface_language) {
    QV_TRY_VOID(create_dirs(client_dir));
    const std::string code = ascii_lower(trim(interface_language));
    const std::string_view lang = code == "en" ? "en_us" : code == "uk" ? "uk_ua" : "ru_ru";
    std::string text = QV_TRY(read_options_text(client_dir));
    return write_text(client_dir / options_file, set_options_value(text, "lang", lang));
}

BindingMap keybinds_get() {
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();
    BindingMap out;
    if (auto client = find_client_dir(data_dir)) out = read_options_keybinds(*client);
    for (auto& [name, value] : load_saved_keybinds(data_dir)) {
        out.insert_or_assign(name, std::move(value));  // the launcher's own copy wins
    }
    return out;
}

Result<Ok, std::string> keybinds_set(const BindingMap& binds) {
    // Refused before anything is written, so a bad value changes no file.
    if (auto checked = check_option_lines(binds); !checked) return fail(checked.error().text());
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();
    if (auto saved = save_keybinds(data_dir, binds); !saved) return fail(saved.error().text());
    auto client = find_client_dir(data_dir);
    if (!client) return Ok{};
    if (auto applied = apply_keybinds_to_client(*client, binds); !applied) {
        return fail(applied.error().text());
    }
    return Ok{};
}

}  // namespace quorvane::keybinds
