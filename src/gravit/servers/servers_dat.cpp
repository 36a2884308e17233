#include "gravit/servers/servers_dat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/text.hpp"
#include "gravit/download/download_file.hpp"
#include "gravit/download/make_folders.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/servers/nbt_writer.hpp"
#include "platform/files.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

// The first bytes of a file; empty when it cannot be read.
std::string head_of(const fs::path& file, std::size_t count) {
    std::string out(count, '\0');
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, out.data() + got, count - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

// Refuses a downloaded body that is not a plain server list, so it never replaces the target.
// Not a transport error: the download is not tried again for it.
LsResult<void> require_plain_server_list(const fs::path& staged) {
    if (is_plain_server_list(head_of(staged, 2))) return Ok{};
    return fail(LaunchServerError::json("the published servers.dat is not a plain NBT list"));
}

DownloadChecks plain_list_checks() {
    DownloadChecks checks;
    checks.validate = require_plain_server_list;
    return checks;
}

}  // namespace

LsResult<void> write_servers_dat(const fs::path& path, const std::vector<ServerPair>& pairs) {
    auto bytes = encode_server_list(pairs);
    if (!bytes) return fail(LaunchServerError::io(std::move(bytes).error()));
    auto written = platform::write_file_if_changed(path, *bytes);
    if (!written) return fail(LaunchServerError::io(written.error(), path));
    return Ok{};
}

std::string published_servers_url(std::string_view web_base, std::string_view folder_name) {
    return fmt::format("{}/{}/{}", strip_trailing_slashes(web_base),
                       encode_path_segments(folder_name), servers_dat_name);
}

bool is_plain_server_list(std::string_view head) {
    return !head.empty() && !head.starts_with("\x1F\x8B") && head.front() == '\x0A';
}

std::shared_ptr<EarlyDownload> start_published_servers_download(
    runtime::asio::any_io_executor executor, runtime::asio::thread_pool& pool,
    std::string_view web_base, std::string_view folder_name, const ClientProfile& profile,
    const config::LauncherConfig& config, std::shared_ptr<StagingFolder> staging) {
    if (!staging || server_entries(profile, config).empty()) return nullptr;
    auto client = download_http_client(pool);
    if (!client) return nullptr;
    return EarlyDownload::start(std::move(executor), std::move(*client),
                                published_servers_url(web_base, folder_name), std::move(staging),
                                std::string(servers_dat_name), plain_list_checks());
}

runtime::Task<LsResult<void>> ensure_servers(runtime::asio::thread_pool& pool, std::string web_base,
                                             std::string folder_name, fs::path client_dir,
                                             ClientProfile profile, config::LauncherConfig config,
                                             std::shared_ptr<EarlyDownload> early) {
    const auto entries = server_entries(profile, config);
    if (entries.empty()) co_return Ok{};
    auto made = make_folders(client_dir);
    if (!made) co_return made;

    const fs::path target = client_dir / servers_dat_name;
    LsResult<void> published;
    if (early) {
        // Fetched ahead: the outcome is the same, only the waiting is over sooner.
        published = co_await early->outcome();
        if (published) published = move_into_place(early->file(), target);
    } else {
        auto client = download_http_client(pool);
        if (!client) co_return fail(std::move(client).error());
        auto url = published_servers_url(web_base, folder_name);
        auto download = download_file(std::move(*client), std::move(url), target, 0, std::nullopt,
                                      DownloadProgressFn{}, plain_list_checks());
        published = co_await std::move(download);
    }
    if (published) co_return Ok{};
    co_return write_servers_dat(target, entries);
}

}  // namespace quorvane::gravit
