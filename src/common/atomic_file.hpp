#pragma once
// Whole-file replacement that never leaves a half-written file behind: the content goes to a
// temporary file beside the target, is flushed, and is renamed over the target.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/result.hpp"

namespace quorvane {

// The folder of `path` must exist. On failure the target is unchanged and the temporary file
// is removed.
Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view content);

}  // namespace quorvane
