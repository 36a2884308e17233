#pragma once
// `game.pid` in the data directory: the id of the game this launcher started, as bare decimal
// digits. It lets a restarted launcher see a game that outlived the previous window.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane::game_process {

inline constexpr std::string_view game_pid_file_name = "game.pid";

// The recorded id when it names our game (`is_our_game`); a dead or recycled id deletes the file.
// A missing, unreadable or unparsable file answers none and stays.
std::optional<std::uint32_t> read_game_pid(const std::filesystem::path& data_dir);
// Replaces the record with the id (no line feed) whole: it is written to a temporary file beside
// it, "game.pid.tmp-<writer's id>-<six random letters>", made new, so whatever a killed writer
// left (even one that had the same id) never stands in the way. It is then renamed over the
// record, so a reader finds the old record or the new one, never a cut or empty file. A
// temporary file is never read as the record; those of writers that have gone (cut off before
// their rename) are removed on the way.
Result<void, std::error_code> write_game_pid(const std::filesystem::path& data_dir,
                                             std::uint32_t pid);
void remove_game_pid(const std::filesystem::path& data_dir);

// Alive and not a zombie.
bool is_pid_alive(std::uint32_t pid);

// Alive, not a zombie, and the game as the launcher starts it: a Java runtime (also one a start
// script handed its process to), or the shell still running the start script of a client folder
// of `data_dir`, with the game's Java as its child.
bool is_our_game(std::uint32_t pid, const std::filesystem::path& data_dir);

// An unsigned 32-bit decimal: optional leading "+", then digits only, no overflow.
std::optional<std::uint32_t> parse_pid(std::string_view text);

}  // namespace quorvane::game_process
