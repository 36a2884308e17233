#include "game_process/game_pid.hpp"

#include <string>

#include <fmt/format.h>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/files.hpp"
#include "platform/game_platform.hpp"
#include "platform/process.hpp"

namespace quorvane::game_process {

namespace fs = std::filesystem;

std::optional<std::uint32_t> parse_pid(std::string_view text) {
    return parse_u32_decimal(text);
}

namespace {

constexpr std::string_view temp_record_prefix = "game.pid.tmp-";

// A temporary record whose writer has gone was cut off before its rename.
void remove_left_over_records(const fs::path& data_dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data_dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(temp_record_prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(temp_record_prefix.size());
        const auto writer = parse_pid(rest.substr(0, rest.find('-')));
        if (writer && !platform::process_alive(*writer)) (void)platform::remove_file(entry.path());
    }
}

bool is_start_script_name(const fs::path& file) {
    for (auto name : platform::start_script_names) {
        if (file.filename() == name) return true;
    }
    return false;
}

// Inside `folder` (not the folder itself), comparing the paths with their links resolved.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path rel = p.lexically_relative(f);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace

bool is_pid_alive(std::uint32_t pid) {
    return platform::process_alive(pid);
}

bool is_our_game(std::uint32_t pid, const fs::path& data_dir) {
    if (!platform::process_alive(pid)) return false;
    // A recycled id that now belongs to some other program is not our game.
    if (platform::process_is_java(pid)) return true;
    // Started through a client's start script, the recorded id is the shell running it for as
    // long as the game runs.
    const auto script = platform::running_start_script(pid);
    return script && script->is_absolute() && is_start_script_name(*script) &&
           lies_inside(*script, data_dir / "clients");
}

std::optional<std::uint32_t> read_game_pid(const fs::path& data_dir) {
    const auto text = platform::read_whole_file(data_dir / game_pid_file_name);
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    const auto pid = parse_pid(trim(*text));
    if (!pid) return std::nullopt;
    if (is_our_game(*pid, data_dir)) return pid;
    remove_game_pid(data_dir);
    return std::nullopt;
}

Result<void, std::error_code> write_game_pid(const fs::path& data_dir, std::uint32_t pid) {
    // Not flushed to the disk: the record only matters while the game runs, and a machine that
    // stops ends the game too, so a flush would only hold the game's start back.
    auto written = platform::replace_file_unflushed(
        data_dir / game_pid_file_name, std::to_string(pid),
        fmt::format("{}{}-", temp_record_prefix, platform::current_pid()));
    remove_left_over_records(data_dir);
    return written;
}

void remove_game_pid(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove(data_dir / game_pid_file_name, ec);
}

}  // namespace quorvane::game_process
