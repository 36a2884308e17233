#include "self_update/orchestration.hpp"

#include <atomic>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/app_version.hpp"
#include "common/digest.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "platform/launcher_identity.hpp"
#include "platform/process.hpp"
#include "platform/spawn.hpp"
#include "self_update/exe_digest.hpp"
#include "self_update/install_update.hpp"
#include "self_update/manifest_fetch.hpp"
#include "self_update/update_state.hpp"
#include "update_runner/shortcuts.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;
using config::update_log;

namespace {

std::atomic<bool> update_running{false};

// One update at a time in a process: two would share the same temporary files.
class UpdateGuard {
public:
    UpdateGuard() : held_(!update_running.exchange(true)) {}
    ~UpdateGuard() {
        if (held_) update_running.store(false);
    }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

std::string current_version() {
    return std::string(build::app_version());
}

void clear_both(const fs::path& data_dir) {
    clear_update_state(data_dir);
    clear_pending_update(data_dir);
}

bool running_matches(const RemoteVersion& m) {
    if (!m.exe_sha512) return false;
    auto running = platform::running_executable_sha512();
    return running && *running == *m.exe_sha512;
}

// The update as the start-up check runs it: ends the process on success.
runtime::Task<Result<EnsureUpdateResult, std::string>> run_startup_update(const UpdateContext& ctx,
                                                                          RemoteVersion manifest,
                                                                          fs::path data_dir) {
    if (loop_breaker_active(data_dir, manifest)) {
        update_log("update attempts exhausted — continuing with current");
        emit_update_progress(
            ctx.progress, "check", 0,
            "Не удалось установить обновление автоматически. Запуск текущей версии…");
        co_return EnsureUpdateResult{current_version()};
    }
    const std::string message = version_newer(manifest.version, current_version())
                                    ? fmt::format("Загрузка версии v{}…", manifest.version)
                                    : std::string("Переустановка лаунчера (обновление файла)…");
    update_log(fmt::format("starting update to {}", manifest.version));
    const std::string version = manifest.version;
    auto done = co_await download_and_install_update(ctx, std::move(manifest), message);
    if (!done) co_return fail(std::move(done).error());
    record_update_attempt(data_dir, version);
    co_await runtime::sleep_for(ctx.exit_delay);
    update_log("exiting for update runner");
    ctx.exit_process(0);
    co_return fail(std::string("the process did not end after the update runner started"));
}

std::string download_page() {
    return fmt::format("https://{}/download", build::site_host);
}

}  // namespace

bool has_post_update_flag(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--post-update") return true;
    }
    return false;
}

void handoff_to_installed_exe(const UpdateContext& ctx, const std::string& expected_digest) {
    const fs::path installed = installed_exe_path();
    auto digest = file_sha512_base64(installed);
    if (!digest || *digest != expected_digest) return;
    auto running = running_exe_path();
    if (!running) return;
    if (same_file_path(strip_verbatim_prefix(*running), installed)) return;
    update_runner::repair_shortcuts();
    update_log(fmt::format("handoff to installed exe {}", installed.string()));
    const fs::path data_dir = installed.parent_path();
    // In a session of its own, so the new launcher outlives this one's terminal, else in this
    // session; when neither starts, the error is dropped and the caller goes on.
    if (platform::spawn_detached({installed, {"--post-update"}, data_dir, {}})) {
        ctx.exit_process(0);
    }
}

runtime::Task<Result<EnsureUpdateResult, std::string>> ensure_launcher_updated(
    const UpdateContext& ctx, bool post_update) {
    UpdateGuard guard;
    if (!guard.held()) co_return fail(std::string(update_busy_text));
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();

    if (post_update) {
        clear_pending_update(data_dir);
        update_log("skipping update check (--post-update)");
        co_return EnsureUpdateResult{current_version()};
    }
    update_log(fmt::format("ensure_launcher_updated start current={}", current_version()));
    emit_update_progress(ctx.progress, "check", 0, "Проверка обновлений…");

    auto fetched = co_await fetch_launcher_version(*ctx.pool);
    if (!fetched) {
        update_log(fmt::format("check failed (offline?): {}", fetched.error()));
        co_return EnsureUpdateResult{current_version()};
    }
    RemoteVersion manifest = std::move(*fetched);
    update_log(fmt::format("remote version={} installer_sha256={}", manifest.version,
                           manifest.installer_sha256 ? hash_prefix(*manifest.installer_sha256)
                                                     : std::string("(missing)")));

    if (running_matches(manifest)) {
        clear_both(data_dir);
        update_runner::repair_shortcuts();
        update_log("already up to date (running exe matches)");
        co_return EnsureUpdateResult{manifest.version};
    }
    if (installed_exe_matches(manifest)) {
        auto running = running_exe_path();
        if (running && same_file_path(*running, installed_exe_path())) {
            clear_both(data_dir);
            update_runner::repair_shortcuts();
            update_log("already up to date at install path");
            co_return EnsureUpdateResult{manifest.version};
        }
        update_runner::repair_shortcuts();
        clear_both(data_dir);
        handoff_to_installed_exe(ctx, *manifest.exe_sha512);
    }

    if (update_needed(manifest, current_version(), current_exe_facts(manifest))) {
        co_return co_await run_startup_update(ctx, std::move(manifest), data_dir);
    }
    if (installed_exe_matches(manifest) && running_exe_differs(manifest) &&
        ctx.probe_launch_server) {
        auto refused = co_await ctx.probe_launch_server();
        if (refused && is_update_required_error(*refused)) {
            update_log("gravit reports launcher update needed (running exe stale)");
            co_return co_await run_startup_update(ctx, std::move(manifest), data_dir);
        }
    }
    clear_both(data_dir);
    update_runner::repair_shortcuts();
    update_log("no reinstall needed");
    co_return EnsureUpdateResult{current_version()};
}

runtime::Task<std::string> self_heal_launcher_update(const UpdateContext& ctx) {
    UpdateGuard guard;
    if (!guard.held()) co_return std::string(update_busy_text);
    config::migrate_legacy_layout();
    const fs::path data_dir = config::launcher_data_dir();
    update_log("self_heal_launcher_update start");

    auto fetched = co_await fetch_launcher_version(*ctx.pool);
    if (!fetched) {
        update_log(fmt::format("self_heal fetch failed: {}", fetched.error()));
        co_return fmt::format(
            "Сервер требует обновление лаунчера, но проверить версию не удалось: {}",
            fetched.error());
    }
    RemoteVersion manifest = std::move(*fetched);
    if (installed_exe_matches(manifest)) handoff_to_installed_exe(ctx, *manifest.exe_sha512);
    if (running_matches(manifest)) {
        clear_update_state(data_dir);
        update_runner::repair_shortcuts();
        update_log("self_heal: running exe already matches remote");
        co_return std::string(
            "Лаунчер уже актуален, но сервер отклонил handshake. Перезапустите лаунчер.");
    }
    if (loop_breaker_active(data_dir, manifest)) {
        update_log("self_heal blocked by loop-breaker");
        co_return fmt::format(
            "Не удалось обновить лаунчер автоматически (слишком много попыток). Скачайте "
            "установщик: {}",
            download_page());
    }
    const std::string message = "Обновление лаунчера для подключения к серверу…";
    emit_update_progress(ctx.progress, "download", 0, message);
    const std::string version = manifest.version;
    auto done = co_await download_and_install_update(ctx, std::move(manifest), message);
    if (!done) {
        update_log(fmt::format("self_heal download/install failed: {}", done.error()));
        co_return fmt::format("Не удалось автоматически обновить лаунчер: {}", done.error());
    }
    record_update_attempt(data_dir, version);
    co_await runtime::sleep_for(ctx.exit_delay);
    update_log("self_heal exiting for update runner");
    ctx.exit_process(0);
    co_return std::string("the process did not end after the update runner started");
}

runtime::Task<Result<UpdateCheckResult, std::string>> check_launcher_update(
    boost::asio::thread_pool& pool) {
    auto fetched = co_await fetch_launcher_version(pool);
    if (!fetched) co_return fail(std::move(fetched).error());
    const RemoteVersion& m = *fetched;
    const bool available = update_needed(m, current_version(), current_exe_facts(m));
    co_return UpdateCheckResult{current_version(), m.version, available, m.download_url};
}

runtime::Task<Result<LauncherFingerprint, std::string>> get_launcher_fingerprint(
    boost::asio::thread_pool& pool) {
    auto path = platform::locate_current_exe();
    if (!path) co_return fail(std::move(path).error());
    LauncherFingerprint f;
    f.version = current_version();
    f.exe_path = lossy_utf8(path->string());
    f.exe_bytes = running_exe_size().value_or(0);
    f.exe_sha512 = platform::running_executable_sha512().value_or("");
    auto fetched = co_await fetch_launcher_version(pool);
    if (fetched) {
        f.expected_exe_bytes = fetched->exe_bytes;
        f.hash_matches = !running_exe_differs(*fetched);
    }
    co_return f;
}

}  // namespace quorvane::self_update
