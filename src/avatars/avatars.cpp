#include "avatars/avatars.hpp"

#include <algorithm>

#include "avatars/avatar_image.hpp"
#include "common/base64.hpp"
#include "common/os_error.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "platform/files.hpp"

namespace quorvane::avatars {

namespace fs = std::filesystem;

namespace {

bool is_uuid_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

}  // namespace

Result<fs::path, std::string> avatar_path(const std::string& uuid) {
    std::string_view id = trim(uuid);
    if (id.empty()) return fail(std::string("UUID не указан"));
    if (!std::all_of(id.begin(), id.end(), is_uuid_char)) {
        return fail(std::string("Некорректный UUID"));
    }
    config::migrate_legacy_layout();
    const fs::path folder = config::launcher_data_dir() / "avatars";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder / (std::string(id) + ".png");
}

Result<std::string, std::string> profile_set_avatar(const std::string& uuid,
                                                    const std::string& data_base64) {
    const fs::path path = QV_TRY(avatar_path(uuid));
    auto bytes = base64_decode_strict(trim(data_base64));
    if (!bytes) return fail(std::string("Некорректные данные изображения"));
    if (bytes->empty() || bytes->size() > max_avatar_bytes) {
        return fail(std::string("Файл слишком большой (макс. 2 МБ)"));
    }
    auto png = make_avatar_png(*bytes);
    if (!png) {
        // A picture beyond the pixel cap is refused as too large, like an oversized file.
        if (png.error() == ImageError::TooManyPixels) {
            return fail(std::string("Файл слишком большой (макс. 2 МБ)"));
        }
        return fail(std::string("Формат не поддерживается (PNG, JPEG, WebP)"));
    }
    auto written = platform::write_file_atomic(path, *png);
    if (!written) {
        return fail("Не удалось сохранить аватар: " + os_error_text(written.error()));
    }
    return lossy_utf8(path.string());
}

std::optional<std::string> profile_get_avatar_data(const std::string& uuid) {
    auto path = avatar_path(uuid);
    if (!path || !platform::entry_exists(*path)) return std::nullopt;
    auto bytes = platform::read_whole_file(*path);
    if (!bytes) return std::nullopt;
    return "data:image/png;base64," + base64_encode(*bytes);
}

std::optional<std::string> profile_get_avatar_path(const std::string& uuid) {
    auto path = avatar_path(uuid);
    if (!path || !platform::entry_exists(*path)) return std::nullopt;
    return lossy_utf8(path->string());
}

Result<Ok, std::string> profile_remove_avatar(const std::string& uuid) {
    const fs::path path = QV_TRY(avatar_path(uuid));
    if (!platform::entry_exists(path)) return Ok{};
    auto removed = platform::remove_file(path);
    if (!removed) return fail(os_error_text(removed.error()));
    return Ok{};
}

}  // namespace quorvane::avatars
