#include "gravit/java_runtime/jre_layout.hpp"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "common/archive/archive.hpp"
#include "gravit/download/make_folders.hpp"
#include "platform/files.hpp"
#include "platform/java_runtime_platform.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

bool has_java(const fs::path& dir) {
    return platform::entry_exists(java_executable(dir));
}

// The entries of a folder, sorted by name so that every run picks the same one.
LsResult<std::vector<fs::directory_entry>> entries_of(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
    if (ec) return fail(LaunchServerError::io(ec, dir));
    std::sort(entries.begin(), entries.end());
    return entries;
}

LsResult<void> copy_one_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // The copy is named: writing it is what fails (a full disk), seldom reading the runtime.
    if (ec) return fail(LaunchServerError::io(ec, to));
    return Ok{};
}

LsResult<void> copy_tree(const fs::path& source, const fs::path& dest, const fs::path& last) {
    QV_TRY_VOID(make_folders(dest));
    auto entries = QV_TRY(entries_of(source));
    for (const auto& entry : entries) {
        std::error_code ec;
        auto status = entry.symlink_status(ec);
        if (ec) return fail(LaunchServerError::io(ec, entry.path()));
        auto target = dest / entry.path().filename();
        if (fs::is_directory(status)) {
            QV_TRY_VOID(copy_tree(entry.path(), target, last));
        } else if (fs::is_regular_file(status) && entry.path() != last) {
            QV_TRY_VOID(copy_one_file(entry.path(), target));
        }
    }
    return Ok{};
}

// Missing, empty, or a runtime of its own (its "bin" folder there, perhaps broken off).
bool replaceable_java_dir(const fs::path& java_dir) {
    std::error_code ec;
    auto status = fs::symlink_status(java_dir, ec);
    if (!fs::exists(status)) return true;
    if (!fs::is_directory(status)) return false;
    if (fs::is_directory(fs::symlink_status(java_dir / "bin", ec))) return true;
    return fs::is_empty(java_dir, ec) && !ec;
}

}  // namespace

fs::path java_executable(const fs::path& java_dir) {
    return java_dir / "bin" / platform::runtime_java_name;
}

bool java_installed(const fs::path& java_dir) {
    const auto java = java_executable(java_dir);
    if (!platform::is_executable_file(java)) return false;
    std::error_code ec;
    const auto size = fs::file_size(java, ec);
    return !ec && size > 0;
}

fs::path new_jre_staging_dir(const fs::path& java_dir) {
    static std::atomic<unsigned> installs{0};
    auto parent = java_dir.parent_path();
    return (parent.empty() ? java_dir : parent) /
           fmt::format(".jre-staging-{}-{}", ::getpid(), installs++);
}

LsResult<void> extract_zip(const fs::path& archive, const fs::path& dest) {
    auto unpacked = archive::extract_archive(archive, dest);
    if (unpacked) return Ok{};
    auto error = std::move(unpacked).error();
    // Without a place on disk the fault is the archive's, and so the server's.
    if (error.at.empty()) return fail(LaunchServerError::io(std::move(error.text)));
    return fail(LaunchServerError::io(std::move(error.text), std::move(error.at)));
}

LsResult<fs::path> find_jre_root(const fs::path& unpacked) {
    if (has_java(unpacked)) return unpacked;
    auto entries = QV_TRY(entries_of(unpacked));
    for (const auto& entry : entries) {
        std::error_code ec;
        auto status = entry.symlink_status(ec);
        if (ec) return fail(LaunchServerError::io(ec, entry.path()));
        if (fs::is_directory(status) && has_java(entry.path())) return entry.path();
    }
    return fail(LaunchServerError::launch("JRE archive has unexpected layout (no bin/java)"));
}

LsResult<void> copy_dir_tree(const fs::path& source, const fs::path& dest) {
    auto java = java_executable(source);
    QV_TRY_VOID(copy_tree(source, dest, java));
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(java, ec))) return Ok{};
    // Copied under another name and renamed: a copy that breaks off never leaves an executable
    // that looks installed.
    auto target = java_executable(dest);
    auto partial = target;
    partial += ".partial";
    QV_TRY_VOID(copy_one_file(java, partial));
    fs::rename(partial, target, ec);
    if (ec) return fail(LaunchServerError::io(ec, target));
    return Ok{};
}

LsResult<void> install_jre_tree(const fs::path& root, const fs::path& java_dir,
                                const fs::path& staging) {
    // Without a parent the staging folder lies inside the java folder: only a copy can do.
    if (java_dir.parent_path().empty()) return copy_dir_tree(root, java_dir);
    std::error_code ec;
    // A folder that holds more than a runtime (the data directory's java folder itself, for a
    // profile without a Java version, with the other versions in it) must not go with the
    // staging folder: the runtime is copied into it instead.
    if (!replaceable_java_dir(java_dir)) return copy_dir_tree(root, java_dir);
    auto previous = staging / "previous";
    bool moved_aside = false;
    if (fs::exists(fs::symlink_status(java_dir, ec))) {
        fs::rename(java_dir, previous, ec);
        // A java folder that is a mount point of its own cannot move.
        if (ec == std::errc::cross_device_link || ec == std::errc::device_or_resource_busy) {
            return copy_dir_tree(root, java_dir);
        }
        if (ec) return fail(LaunchServerError::io(ec, java_dir));
        moved_aside = true;
    }
    fs::rename(root, java_dir, ec);
    if (ec) {
        std::error_code restore;
        if (moved_aside) fs::rename(previous, java_dir, restore);
        return fail(LaunchServerError::io(ec, java_dir));
    }
    return Ok{};
}

}  // namespace quorvane::gravit
