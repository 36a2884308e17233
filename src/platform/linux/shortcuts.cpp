#include "platform/shortcuts.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "build_settings.hpp"

namespace quorvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view entry_name = "com.quorvane.launcher.desktop";

fs::path home_dir() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home == '/' ? fs::path(home) : fs::path();
}

fs::path absolute_env(const char* name, const fs::path& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v == '/' ? fs::path(v) : fallback;
}

// The desktop folder as xdg-user-dirs records it in user-dirs.dirs (a line such as
// XDG_DESKTOP_DIR="$HOME/Рабочий стол"): a localised desktop is not "~/Desktop". The file is
// read directly because GLib's reader keeps its first answer for the whole process.
std::optional<fs::path> recorded_desktop_dir(const fs::path& home) {
    const fs::path config = absolute_env("XDG_CONFIG_HOME", home / ".config");
    std::ifstream in(config / "user-dirs.dirs");
    // Takes `token` (after blanks) off the front of `rest`; false when it is not there.
    auto take = [](std::string_view& rest, std::string_view token) {
        while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);
        if (!rest.starts_with(token)) return false;
        rest.remove_prefix(token.size());
        return true;
    };
    std::string line;
    while (std::getline(in, line)) {
        std::string_view rest(line);
        if (!take(rest, "XDG_DESKTOP_DIR") || !take(rest, "=") || !take(rest, "\"")) continue;
        std::string value;
        if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
            value = home.string();
            rest.remove_prefix(5);
        } else if (!rest.starts_with('/')) {
            continue;
        }
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') {
                closed = true;
                break;
            }
            if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
            value.push_back(rest[i]);
        }
        if (closed && !value.empty() && value.front() == '/') return fs::path(value);
    }
    return std::nullopt;
}

// A value of a desktop entry: backslash, line breaks and tabs escaped.
std::string entry_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// One Exec argument: quoted, with the characters the Exec rules reserve escaped, "%" doubled.
std::string exec_argument(std::string_view arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    out += "\"";
    return out;
}

}  // namespace

ShortcutPlaces launcher_shortcut_paths() {
    const fs::path home = home_dir();
    const fs::path data_home = absolute_env("XDG_DATA_HOME", home / ".local" / "share");
    const fs::path desktop =
        absolute_env("XDG_DESKTOP_DIR", recorded_desktop_dir(home).value_or(home / "Desktop"));
    return {data_home / "applications" / entry_name, desktop / entry_name};
}

std::string launcher_shortcut_text(const fs::path& exe, const fs::path& data_dir) {
    const fs::path icon =
        data_dir / "share" / "icons" / "hicolor" / "192x192" / "apps" / "com.quorvane.launcher.png";
    return fmt::format(
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName={}\nComment={} launcher\n"
        "Exec={}\nPath={}\nIcon={}\nTerminal=false\nCategories=Game;\nStartupWMClass={}\n",
        build::product_name, build::product_name, entry_value(exec_argument(exe.string())),
        entry_value(data_dir.string()), entry_value(icon.string()), build::identifier);
}

}  // namespace quorvane::platform
