#pragma once
// When the launcher replaces itself: the start-up check, the self-heal update that deploy and
// repair ask for, the manifest report and the fingerprint of the running program.
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"
#include "self_update/update_context.hpp"

namespace quorvane::self_update {

struct EnsureUpdateResult {
    std::string current;
};

struct UpdateCheckResult {
    std::string current;
    std::string latest;
    bool update_available = false;
    std::string download_url;
};

struct LauncherFingerprint {
    std::string version;
    std::string exe_path;
    std::uint64_t exe_bytes = 0;
    std::string exe_sha512;
    std::optional<std::uint64_t> expected_exe_bytes;
    bool hash_matches = true;
};

// First thing at start-up. May end the process instead of answering (a hand-over to the
// installed launcher, or an update runner started).
runtime::Task<Result<EnsureUpdateResult, std::string>> ensure_launcher_updated(
    const UpdateContext& ctx, bool post_update);
// When the LaunchServer refused this launcher: updates without comparing versions. Success ends
// the process, so the answer is always an error text.
runtime::Task<std::string> self_heal_launcher_update(const UpdateContext& ctx);
// The manifest against the running launcher; no side effects.
runtime::Task<Result<UpdateCheckResult, std::string>> check_launcher_update(
    boost::asio::thread_pool& pool);
// The running program against the manifest; fails only when the program's path is unknown.
runtime::Task<Result<LauncherFingerprint, std::string>> get_launcher_fingerprint(
    boost::asio::thread_pool& pool);

// Starts the installed launcher with "--post-update" and ends the process, when the installed
// file carries `expected_digest` and is not the running program; otherwise returns.
void handoff_to_installed_exe(const UpdateContext& ctx, const std::string& expected_digest);

// True when any argument equals "--post-update".
bool has_post_update_flag(const std::vector<std::string>& args);

// The answer of a second update while one runs in this process.
inline constexpr std::string_view update_busy_text = "Обновление уже выполняется";

}  // namespace quorvane::self_update

namespace quorvane::json {

template <>
struct RecordTraits<self_update::EnsureUpdateResult> {
    using R = self_update::EnsureUpdateResult;
    static constexpr std::string_view name = "EnsureUpdateResult";
    static constexpr auto fields = std::make_tuple(field("current", &R::current));
};

template <>
struct RecordTraits<self_update::UpdateCheckResult> {
    using R = self_update::UpdateCheckResult;
    static constexpr std::string_view name = "UpdateCheckResult";
    static constexpr auto fields = std::make_tuple(
        field("current", &R::current), field("latest", &R::latest),
        field("update_available", &R::update_available), field("download_url", &R::download_url));
};

template <>
struct RecordTraits<self_update::LauncherFingerprint> {
    using R = self_update::LauncherFingerprint;
    static constexpr std::string_view name = "LauncherFingerprint";
    static constexpr auto fields =
        std::make_tuple(field("version", &R::version), field("exe_path", &R::exe_path),
                        field("exe_bytes", &R::exe_bytes), field("exe_sha512", &R::exe_sha512),
                        field("expected_exe_bytes", &R::expected_exe_bytes),
                        field("hash_matches", &R::hash_matches));
};

}  // namespace quorvane::json
