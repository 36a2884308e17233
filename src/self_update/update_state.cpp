#include "self_update/update_state.hpp"

#include <limits>

#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;

std::uint64_t unix_seconds(std::chrono::system_clock::time_point t) {
    const auto s = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

namespace {

template <class T>
void write_state_file(const fs::path& path, const T& record) {
    (void)platform::write_file_atomic(path, json::to_json_pretty(record));
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

UpdateState read_update_state(const fs::path& data_dir) {
    auto text = platform::read_whole_file(data_dir / update_state_name);
    if (!text || !is_valid_utf8(*text)) return {};
    auto state = json::from_json<UpdateState>(*text);
    if (!state) return {};
    return std::move(*state);
}

void record_update_attempt(const fs::path& data_dir, std::string_view version,
                           std::chrono::system_clock::time_point now) {
    UpdateState state = read_update_state(data_dir);
    if (state.target_version && *state.target_version == version) {
        if (state.attempts < std::numeric_limits<std::uint32_t>::max()) ++state.attempts;
    } else {
        state.target_version = std::string(version);
        state.attempts = 1;
    }
    state.last_attempt_unix = unix_seconds(now);
    write_state_file(data_dir / update_state_name, state);
}

bool loop_breaker_active(const fs::path& data_dir, const RemoteVersion& manifest,
                         std::chrono::system_clock::time_point now) {
    const UpdateState state = read_update_state(data_dir);
    if (!state.target_version || *state.target_version != manifest.version) return false;
    if (state.attempts < loop_breaker_attempts) return false;
    if (now.time_since_epoch().count() < 0) return true;
    const std::uint64_t now_s = unix_seconds(now);
    const std::uint64_t elapsed =
        now_s > state.last_attempt_unix ? now_s - state.last_attempt_unix : 0;
    if (elapsed > static_cast<std::uint64_t>(loop_breaker_window.count())) {
        clear_update_state(data_dir);
        return false;
    }
    return true;
}

void clear_update_state(const fs::path& data_dir) {
    remove_quietly(data_dir / update_state_name);
}

void write_pending_update(const fs::path& data_dir, std::string_view version,
                          std::chrono::system_clock::time_point now) {
    write_state_file(data_dir / pending_update_name,
                     PendingUpdate{std::string(version), unix_seconds(now)});
}

void clear_pending_update(const fs::path& data_dir) {
    remove_quietly(data_dir / pending_update_name);
}

}  // namespace quorvane::self_update
