#pragma once
// The game's `options.txt`: one "name:value" setting per line.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::keybinds {

// Options key -> value, e.g. "key_key.jump" -> "key.keyboard.space".
using BindingMap = std::map<std::string, std::string>;

// Lines of a text: cut after each "\n", one "\r" before it dropped; no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);
// Sets every "name:" line to the value (or appends one); line ends become "\n". Pure.
std::string set_options_value(std::string_view text, std::string_view name, std::string_view value);
// The "key_" lines of a client folder's options.txt; empty when it cannot be read.
BindingMap read_options_keybinds(const std::filesystem::path& client_dir);
// A value that would break the line structure of options.txt.
bool has_line_break(std::string_view text);

}  // namespace quorvane::keybinds
