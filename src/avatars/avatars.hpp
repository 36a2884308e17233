#pragma once
// Player avatars: one 256 x 256 PNG per player UUID in the data directory's `avatars` folder.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace quorvane::avatars {

inline constexpr std::size_t max_avatar_bytes = 2 * 1024 * 1024;

// The file of a trimmed UUID made of hex digits and "-"; creates the avatars folder.
Result<std::filesystem::path, std::string> avatar_path(const std::string& uuid);

// Commands.
Result<std::string, std::string> profile_set_avatar(const std::string& uuid,
                                                    const std::string& data_base64);
std::optional<std::string> profile_get_avatar_data(const std::string& uuid);
std::optional<std::string> profile_get_avatar_path(const std::string& uuid);
Result<Ok, std::string> profile_remove_avatar(const std::string& uuid);

}  // namespace quorvane::avatars
