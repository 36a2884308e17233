#pragma once
// The two small state files of the self-update in the data directory: `update-state.json` (the
// loop breaker's count of update runs per manifest version) and `pending-update.json` (the
// marker of an update that was started). Every read, write or delete failure is ignored.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "self_update/remote_version.hpp"

namespace quorvane::self_update {

inline constexpr std::string_view update_state_name = "update-state.json";
inline constexpr std::string_view pending_update_name = "pending-update.json";
// Three runs for one version within this long of the last one stop further automatic runs.
inline constexpr std::uint32_t loop_breaker_attempts = 3;
inline constexpr std::chrono::seconds loop_breaker_window{3600};

struct UpdateState {
    std::optional<std::string> target_version;
    std::uint32_t attempts = 0;
    std::uint64_t last_attempt_unix = 0;
};

struct PendingUpdate {
    std::string target_version;
    std::uint64_t started_unix = 0;
};

// Whole seconds since 1970 (0 for a clock before it).
std::uint64_t unix_seconds(std::chrono::system_clock::time_point t);

// The empty state when the file is missing or unreadable in any way.
UpdateState read_update_state(const std::filesystem::path& data_dir);
void record_update_attempt(
    const std::filesystem::path& data_dir, std::string_view version,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
bool loop_breaker_active(
    const std::filesystem::path& data_dir, const RemoteVersion& manifest,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
void clear_update_state(const std::filesystem::path& data_dir);
void write_pending_update(
    const std::filesystem::path& data_dir, std::string_view version,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
void clear_pending_update(const std::filesystem::path& data_dir);

}  // namespace quorvane::self_update

namespace quorvane::json {

template <>
struct RecordTraits<self_update::UpdateState> {
    using S = self_update::UpdateState;
    static constexpr std::string_view name = "UpdateState";
    static constexpr auto fields = std::make_tuple(
        field("target_version", &S::target_version), field("attempts", &S::attempts),
        field("last_attempt_unix", &S::last_attempt_unix));
};

template <>
struct RecordTraits<self_update::PendingUpdate> {
    using P = self_update::PendingUpdate;
    static constexpr std::string_view name = "PendingUpdate";
    static constexpr auto fields = std::make_tuple(field("target_version", &P::target_version),
                                                   field("started_unix", &P::started_unix));
};

}  // namespace quorvane::json
