#include "game_process/game_pid.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// Unique among this process's writes; the writer's id tells whether the file can still become
// the record.
fs::path temp_record_path(const fs::path& data_dir) {
    static std::atomic<std::uint32_t> writes{0};
    return data_dir / fmt::format("{}{}-{}", temp_record_prefix, platform::current_pid(), writes++);
}

std::error_code last_error() {
    return {errno, std::generic_category()};
}

// A file made new for `text`, never one that is there already or a link's target. Not flushed
// to the disk: the record only matters while the game runs, and a machine that stops ends the
// game too, so a flush would only hold the game's start back.
Result<void, std::error_code> write_new_file(const fs::path& file, std::string_view text) {
    std::FILE* out = std::fopen(file.c_str(), "wbx");
    if (!out) return fail(last_error());
    std::error_code ec;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) ec = last_error();
    if (std::fclose(out) != 0 && !ec) ec = last_error();
    if (ec) return fail(ec);
    return Ok{};
}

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
    const fs::path temp = temp_record_path(data_dir);
    auto written = write_new_file(temp, std::to_string(pid));
    if (written) {
        std::error_code ec;
        fs::rename(temp, data_dir / game_pid_file_name, ec);
        if (ec) written = fail(ec);
    }
    if (!written) (void)platform::remove_file(temp);
    remove_left_over_records(data_dir);
    return written;
}

void remove_game_pid(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove(data_dir / game_pid_file_name, ec);
}

}  // namespace quorvane::game_process
