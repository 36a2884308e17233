#include "self_update/install_update.hpp"

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "common/text.hpp"
#include "config/data_dir.hpp"
#include "net/url.hpp"
#include "platform/files.hpp"
#include "platform/temp_dir.hpp"
#include "self_update/update_state.hpp"

namespace quorvane::self_update {

namespace fs = std::filesystem;
using config::update_log;

namespace {

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

bool is_https(std::string_view url) {
    auto parts = net::parse_url(url);
    return parts && parts->scheme == "https";
}

}  // namespace

runtime::Task<Result<void, std::string>> download_and_install_update(const UpdateContext& ctx,
                                                                     RemoteVersion manifest,
                                                                     std::string first_message) {
    config::migrate_legacy_layout();
    fs::path data_dir = config::launcher_data_dir();
    InstallerPaths files = installer_paths(platform::private_temp_dir(data_dir));
    co_return co_await download_and_install_update_at(
        ctx, std::move(manifest), std::move(first_message), std::move(files), std::move(data_dir));
}

runtime::Task<Result<void, std::string>> download_and_install_update_at(const UpdateContext& ctx,
                                                                        RemoteVersion manifest,
                                                                        std::string first_message,
                                                                        InstallerPaths paths,
                                                                        fs::path data_dir) {
    // 1. Nothing is touched unless the manifest says what the installer and its result must be.
    const std::string expected_exe = std::string(trim(manifest.exe_sha512.value_or("")));
    if (expected_exe.empty()) {
        co_return fail(std::string(
            "В манифесте отсутствует exe_sha512 — обновление отклонено для защиты установленного "
            "лаунчера."));
    }
    const std::string expected = normalize_hash(manifest.installer_sha256.value_or(""));
    if (expected.empty()) {
        const std::string text =
            "В манифесте отсутствует installer_sha256 — обновление отклонено. Перевыложите лаунчер "
            "через sync-deploy-launcher.ps1.";
        update_log(fmt::format("ERROR: {}", text));
        co_return fail(text);
    }
    if (!is_https(manifest.download_url)) {
        const std::string text = fmt::format(
            "Не удалось скачать обновление: установщик скачивается только по https ({})",
            manifest.download_url);
        update_log(fmt::format("ERROR: {}", text));
        co_return fail(text);
    }

    // 2.-3.
    emit_update_progress(ctx.progress, "download", 0, first_message);
    update_log(fmt::format("download start url={} expected_sha256={}…", manifest.download_url,
                           hash_prefix(expected)));
    auto client = update_download_client();
    if (!client) co_return fail(std::move(client).error());

    // 4.-6. A partial file is continued only when it belongs to this digest and address.
    if (const fs::path temp = paths.meta.parent_path(); !platform::ensure_private_temp_dir(temp)) {
        co_return fail(
            fmt::format("Не удалось сохранить состояние загрузки: the private temporary folder {} "
                        "cannot be used",
                        temp.string()));
    }
    const std::string identity = fmt::format("{}\n{}\n", expected, manifest.download_url);
    auto meta_text = platform::read_whole_file(paths.meta);
    if (!meta_text || *meta_text != identity) {
        if (platform::entry_exists(paths.partial)) {
            update_log("discarding stale partial installer from another release");
            remove_quietly(paths.partial);
        }
        remove_quietly(paths.meta);
    }
    if (auto written = platform::write_file_atomic(paths.meta, identity); !written) {
        co_return fail(fmt::format("Не удалось сохранить состояние загрузки: {}",
                                   os_error_text(written.error())));
    }

    // 7. Up to four attempts; after the first a partial file is kept unless the server refused
    // its range, after later ones the next attempt starts from zero.
    for (int attempt = 1;; ++attempt) {
        update_log(fmt::format("download attempt {}/{}", attempt, download_attempts));
        auto done = co_await download_installer_resumable(*ctx.pool, *client, manifest.download_url,
                                                          paths.partial, ctx.progress);
        if (done) break;
        const std::string error = done.error();
        update_log(fmt::format("download attempt {} failed: {}", attempt, error));
        if (attempt == download_attempts) {
            co_return fail(fmt::format("Не удалось скачать обновление: {}", error));
        }
        if (error.find("416") != std::string::npos || attempt >= 2) remove_quietly(paths.partial);
        co_await runtime::sleep_for(std::chrono::milliseconds(500 * attempt));
    }

    // 8.-11.
    emit_update_progress(ctx.progress, "validate", 100, "Проверка контрольной суммы…");
    update_log("validating installer SHA-256");
    auto digest = co_await hash_installer_blocking(*ctx.pool, paths.partial);
    if (!digest) co_return fail(std::move(digest).error());
    if (*digest != expected) {
        update_log(fmt::format(
            "installer SHA-256 mismatch after download (got {}); retrying once from zero",
            *digest));
        remove_quietly(paths.partial);
        emit_update_progress(ctx.progress, "download", 0, "Повторная загрузка обновления с нуля…");
        auto again = co_await download_installer_resumable(
            *ctx.pool, *client, manifest.download_url, paths.partial, ctx.progress);
        if (!again) {
            co_return fail(
                fmt::format("Не удалось повторно скачать обновление: {}", again.error()));
        }
        digest = co_await hash_installer_blocking(*ctx.pool, paths.partial);
        if (!digest) co_return fail(std::move(digest).error());
        if (*digest != expected) {
            remove_quietly(paths.partial);
            remove_quietly(paths.meta);
            const std::string text = fmt::format(
                "SHA-256 установщика не совпал после полной повторной загрузки (ожидался {}, "
                "получен {}). Файл удалён.",
                expected, *digest);
            update_log(fmt::format("ERROR: {}", text));
            co_return fail(text);
        }
    }

    // 12. Only a checked file takes the name an installer runs from.
    update_log("installer SHA-256 ok");
    std::error_code rename_ec;
    fs::rename(paths.partial, paths.verified, rename_ec);
    if (rename_ec) {
        co_return fail(
            fmt::format("Не удалось сохранить обновление: {}", os_error_text(rename_ec)));
    }
    emit_update_progress(ctx.progress, "install", 100,
                         "Установка обновления… лаунчер перезапустится автоматически");

    // 13.-14.
    write_pending_update(data_dir, manifest.version);
    auto started = ctx.start_install(paths.verified, expected_exe);
    if (!started)
        co_return fail(fmt::format("Не удалось запустить установку: {}", started.error()));
    remove_quietly(paths.meta);
    co_return Ok{};
}

}  // namespace quorvane::self_update
