#include "keybinds/options_file.hpp"

#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace quorvane::keybinds {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(text);  // a final "\r" without "\n" stays part of the line
            break;
        }
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string set_options_value(std::string_view text, std::string_view name,
                              std::string_view value) {
    const std::string prefix = std::string(name) + ":";
    const std::string replacement = prefix + std::string(value);
    if (text.empty()) return replacement + "\n";
    std::string out;
    bool found = false;
    bool first = true;
    for (std::string_view line : split_lines(text)) {
        if (!first) out += '\n';
        first = false;
        if (line.starts_with(prefix)) {
            out += replacement;
            found = true;
        } else {
            out += line;
        }
    }
    if (found) {
        if (text.ends_with('\n')) out += '\n';
        return out;
    }
    if (!first) out += '\n';
    out += replacement;
    out += '\n';
    return out;
}

BindingMap read_options_keybinds(const std::filesystem::path& client_dir) {
    BindingMap out;
    auto text = platform::read_whole_file(client_dir / "options.txt");
    if (!text || !is_valid_utf8(*text)) return out;
    for (std::string_view line : split_lines(*text)) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        if (!name.starts_with("key_")) continue;
        out.insert_or_assign(std::string(name), std::string(line.substr(colon + 1)));
    }
    return out;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace quorvane::keybinds
