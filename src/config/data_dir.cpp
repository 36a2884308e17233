/*
 * Locates the launcher's data directory, tells the launcher's own entries there from others, and
 * moves an older layout into it once. migrate_legacy_layout drives the move: it merges the old
 * data folder through move_dir_recursive, copies the program, renames the old folders aside,
 * writes the marker and then runs the registered repair. Where a rename fails, the move falls back
 * on copy_dir_recursive and copy_entry. The copy functions return their first error, while a
 * failed move of one entry does not stop the others. set_shortcut_repair has to come before the
 * migration to have an effect on it.
 */
#include "config/data_dir.hpp"

#include <atomic>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/update_files.hpp"

namespace quorvane::config {

namespace fs = std::filesystem;

namespace {

// Null means that no repair routine is registered, and the migration then skips the call. Being
// atomic, it can be set and read from different threads without a lock.
std::atomic<ShortcutRepair> shortcut_repair{nullptr};

// The names the launcher writes at the top of its data directory (besides the asset folders of
// the profiles); the tests check them against the names each writer uses.
constexpr std::string_view launcher_entries[] = {"clients",
                                                 "java",
                                                 "runtime",
                                                 "avatars",
                                                 "tmp",
                                                 "backup",
                                                 "share",
                                                 "config.json",
                                                 "game.pid",
                                                 "updater.log",
                                                 "update-state.json",
                                                 "pending-update.json",
                                                 "last-deploy-error.txt",
                                                 "discord-rpc.log",
                                                 "keybinds.json",
                                                 legacy_marker_name};
// Compared as a prefix in is_launcher_entry, so a name that merely begins with it counts as the
// launcher's own.
constexpr std::string_view staging_prefix = ".deploy-staging-";

// A folder itself, not a link to one.
bool is_real_dir(const fs::path& p) {
    // symlink_status looks at the link itself, so a link to a folder gives false and is not walked
    // into. A failed query also gives false.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Copies one non-folder entry, replacing what is at the target; a link is copied as a link.
Result<void, std::error_code> copy_entry(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(source, ec))) {
        // copy_symlink does not replace an existing entry, so the old one goes first. If the
        // removal fails, the copy finds the name taken and reports the error.
        if (platform::entry_exists(target)) fs::remove(target, ec);
        fs::copy_symlink(source, target, ec);
    } else {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return fail(ec);
    return Ok{};
}

// Sets an old folder aside under a new name, with its remaining content intact. If the new name is
// taken it does nothing, so an earlier set-aside folder is not touched.
void rename_aside(const fs::path& old_path, const fs::path& new_path, std::string_view what) {
    if (platform::entry_exists(new_path)) return;
    std::error_code ec;
    fs::rename(old_path, new_path, ec);
    if (ec) {
        update_log(fmt::format("legacy migrate rename {} failed (left in place): {}", what,
                               os_error_text(ec)));
    } else {
        update_log(fmt::format("legacy migrate renamed {} -> {}", what, new_path.string()));
    }
}

}  // namespace

bool is_launcher_entry(std::string_view name) {
    for (std::string_view own : launcher_entries) {
        if (name == own) return true;
    }
    return name.starts_with(staging_prefix) || name == platform::launcher_executable_name() ||
           name == platform::restart_script_name();
}

fs::path launcher_data_dir() {
    return platform::local_data_base() / data_dir_name;
}

// Replaces a routine registered earlier; null turns the repair off.
void set_shortcut_repair(ShortcutRepair repair) {
    shortcut_repair.store(repair);
}

// Creates the target, then recurses into real folders and hands everything else to copy_entry.
// Links are not entered, so a link back to a parent cannot make the walk endless. What was copied
// before an error stays at the target.
Result<void, std::error_code> copy_dir_recursive(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail(ec);
    fs::directory_iterator it(source, ec);
    if (ec) return fail(ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        if (is_real_dir(from)) {
            QV_TRY_VOID(copy_dir_recursive(from, to));
        } else {
            QV_TRY_VOID(copy_entry(from, to));
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop just as a
    // normal finish does. Only this check tells a broken listing from a complete one.
    if (ec) return fail(ec);
    return Ok{};
}

// Tries a rename first, which takes a whole subtree in one step. Where that fails, for example
// between file systems, the entry is copied and the source stays. If both sides hold a "java"
// folder, its children are handled one by one; if both hold "config.json", the target's file is
// kept.
void move_dir_recursive(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path from = it->path();
        // A marker carried over from the old folder would make the next call skip a migration that
        // may not have finished.
        if (from.filename() == legacy_marker_name) continue;
        const fs::path to = target / from.filename();
        if (!platform::entry_exists(to)) {
            // Kept apart from `ec`, which the loop condition tests: a rename that fails must not
            // end the walk over the remaining entries.
            std::error_code rename_ec;
            fs::rename(from, to, rename_ec);
            if (!rename_ec) {
                update_log(
                    fmt::format("legacy migrate moved {} -> {}", from.string(), to.string()));
            } else if (is_real_dir(from)) {
                if (copy_dir_recursive(from, to)) {
                    update_log(fmt::format("legacy migrate copied dir {} -> {}", from.string(),
                                           to.string()));
                }
            } else if (copy_entry(from, to)) {
                update_log(
                    fmt::format("legacy migrate copied file {} -> {}", from.string(), to.string()));
            }
        } else if (is_real_dir(from) && is_real_dir(to)) {
            move_dir_recursive(from, to);
        } else {
            update_log(fmt::format("legacy migrate skip existing {}", to.string()));
        }
    }
}

// The marker is written only after the moves, so a run cut off midway is taken up again by the
// next call.
void migrate_legacy_layout() {
    const fs::path data_dir = launcher_data_dir();
    const fs::path marker = data_dir / legacy_marker_name;
    if (platform::entry_exists(marker)) return;

    const fs::path base = platform::local_data_base();
    const fs::path old_data = base / "QuorvaneLauncher";
    const fs::path old_programs = base / "Programs" / "Project Quorvane";
    const bool data_present = is_real_dir(old_data);
    const bool programs_present = is_real_dir(old_programs);

    // A marker that cannot be written is ignored; the next call then goes through these steps
    // again.
    auto write_marker = [&] { (void)platform::write_file_atomic(marker, "ok\n"); };
    std::error_code ec;
    // With nothing old to move, the directory is still created, since the marker has to be written
    // inside it. Neither the log nor the repair routine is used here.
    if (!data_present && !programs_present) {
        fs::create_directories(data_dir, ec);
        write_marker();
        return;
    }

    update_log(fmt::format("legacy migrate start root={} data={} programs={}", data_dir.string(),
                           data_present, programs_present));
    fs::create_directories(data_dir, ec);
    // Returns without a marker, so the next call tries again.
    if (ec) {
        update_log(fmt::format("legacy migrate mkdir failed: {}", os_error_text(ec)));
        return;
    }
    if (data_present) move_dir_recursive(old_data, data_dir);

    const auto exe_name = platform::launcher_executable_name();
    const fs::path new_exe = data_dir / exe_name;
    const fs::path old_exe = old_programs / exe_name;
    // A program already in the data directory wins, including one the merge above has just brought
    // in, so this test has to follow the merge.
    if (!platform::entry_exists(new_exe) && platform::entry_exists(old_exe)) {
        auto copied = copy_entry(old_exe, new_exe);
        if (!copied) {
            update_log(
                fmt::format("legacy migrate exe copy failed: {}", os_error_text(copied.error())));
        } else {
            update_log(fmt::format("legacy migrate copied exe {} -> {}", old_exe.string(),
                                   new_exe.string()));
        }
    }

    // Both renames come after the merge and the program copy, which still read from the old paths.
    if (data_present) rename_aside(old_data, base / "QuorvaneLauncher.migrated", "data");
    if (programs_present) {
        rename_aside(old_programs, base / "Programs" / "Project Quorvane.migrated", "programs");
    }
    write_marker();
    // Loaded once into a local, so the pointer tested is the one called even if another is
    // registered meanwhile.
    if (auto repair = shortcut_repair.load()) repair();
    update_log("legacy migrate done");
}

}  // namespace quorvane::config
