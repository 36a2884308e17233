#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include "common/result.hpp"

namespace quorvane {

// The whole content of a file, or the operating system's error.
Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

// The text of an invalid-UTF-8 read, as the launcher reports it.
inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

}  // namespace quorvane
