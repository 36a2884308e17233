#include "game_process/game_pid.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/process.hpp"

namespace quorvane::game_process {

namespace fs = std::filesystem;

std::optional<std::uint32_t> parse_pid(std::string_view text) {
    return parse_u32_decimal(text);
}

bool is_pid_alive(std::uint32_t pid) {
    return platform::process_alive(pid);
}

std::optional<std::uint32_t> read_game_pid(const fs::path& data_dir) {
    const fs::path file = data_dir / game_pid_file_name;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
    const auto pid = parse_pid(trim(text));
    if (!pid) return std::nullopt;
    // A recycled id that now belongs to some other program is not our game.
    if (platform::process_alive(*pid) && platform::process_is_java(*pid)) return pid;
    remove_game_pid(data_dir);
    return std::nullopt;
}

bool write_game_pid(const fs::path& data_dir, std::uint32_t pid) {
    std::ofstream out(data_dir / game_pid_file_name, std::ios::binary | std::ios::trunc);
    out << pid;
    return static_cast<bool>(out.flush());
}

void remove_game_pid(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove(data_dir / game_pid_file_name, ec);
}

}  // namespace quorvane::game_process
