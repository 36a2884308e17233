#include "gravit/download/make_folders.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

LsResult<void> make_folders(const fs::path& folder) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (!made) return Ok{};
    fs::path at;
    for (const auto& part : folder) {
        at /= part;
        std::error_code ec;
        if (!fs::is_directory(fs::status(at, ec))) break;
    }
    return fail(LaunchServerError::io(made, at));
}

}  // namespace quorvane::gravit
