#include "platform/shortcuts.hpp"

#include <cstdlib>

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
    const fs::path desktop = absolute_env("XDG_DESKTOP_DIR", home / "Desktop");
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
