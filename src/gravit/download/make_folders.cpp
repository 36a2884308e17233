#include "gravit/download/make_folders.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

// The part of `folder` that keeps anything from being made in it: the whole folder when every
// part is a folder that can be reached.
fs::path in_the_way(const fs::path& folder) {
    fs::path at;
    fs::path reached;
    for (const auto& part : folder) {
        at /= part;
        std::error_code ec;
        if (fs::is_directory(fs::status(at, ec))) {
            reached = at;
            continue;
        }
        // Missing, or not to be looked at: the folder before it shuts it out.
        if (!fs::exists(fs::symlink_status(at, ec)) && !reached.empty()) return reached;
        return at;
    }
    return folder;
}

}  // namespace

LsResult<void> make_folders(const fs::path& folder) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (!made) return Ok{};
    return fail(LaunchServerError::io(made, in_the_way(folder)));
}

LaunchServerError file_not_made(const std::error_code& ec, const fs::path& file) {
    return LaunchServerError::io(ec, in_the_way(file.parent_path()));
}

}  // namespace quorvane::gravit
