#pragma once
// The data directory, the one-time move of the older layout into it, and `updater.log`.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane::config {

inline constexpr std::string_view data_dir_name = "Project Quorvane";
inline constexpr std::string_view legacy_marker_name = ".legacy-migrated";

// True when `name`, the first name of a path in the data directory, is one of the launcher's
// own entries there: its folders (clients, Java runtimes, runtime jars, avatars, temporary files,
// backups, icons), its settings, records and logs, its program, and the staging folders of a
// running PLAY. Everything else in the data directory is a profile's asset folder or nothing.
bool is_launcher_entry(std::string_view name);

// The base folder (LOCALAPPDATA when set, else the XDG data home) joined with
// "Project Quorvane". Names the folder only: creates and checks nothing.
std::filesystem::path launcher_data_dir();

// Moves an older installation's data and install folders into the data directory once,
// guarded by the marker file. Never fails; steps are logged through `update_log`.
// Links are never followed: a linked entry is moved or copied as the link itself.
void migrate_legacy_layout();

// The migration repairs the desktop shortcuts when it has moved anything; the start-up
// registers the routine that does it (none is run until one is registered).
using ShortcutRepair = void (*)();
void set_shortcut_repair(ShortcutRepair repair);

// Merges `source` into `target`: entries missing at the target are moved (copied when a move
// is impossible); existing folders are merged; other existing entries are skipped.
void move_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);
// Copies a folder tree, replacing files of the same name; stops at the first error.
Result<void, std::error_code> copy_dir_recursive(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

// Appends "yyyy-MM-dd HH:mm:ss [update] <message>" (local time) to `updater.log` in the data
// directory and echoes it to standard error. Never fails. Callers pass no secrets.
void update_log(std::string_view message);

}  // namespace quorvane::config
