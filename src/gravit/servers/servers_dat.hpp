#pragma once
// The client folder's `servers.dat`: the published copy when it is a plain server list, else
// the launcher's own list from the profile.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/launcher_config.hpp"
#include "gravit/download/early_download.hpp"
#include "gravit/profile/client_profile.hpp"
#include "gravit/servers/server_entries.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

inline constexpr std::string_view servers_dat_name = "servers.dat";

// Replaces the file whole (written beside it, then renamed), so the game never finds half a
// list; a file that already holds this list is left as it is. A name or address too long for
// the format is refused.
LsResult<void> write_servers_dat(const std::filesystem::path& path,
                                 const std::vector<ServerPair>& pairs);

// "<web base without trailing '/'>/<folder name>/servers.dat", each segment of the folder name
// percent-encoded so that it can only ever name a path below the web base.
std::string published_servers_url(std::string_view web_base, std::string_view folder_name);

// True for a file that starts as an uncompressed NBT compound (first byte 0x0A); an empty,
// gzip-compressed or other file is not taken.
bool is_plain_server_list(std::string_view head);

// Starts, into `staging`, the download of the published copy that `ensure_servers` would make
// for this profile; none when it would make none or the download cannot start (the step then
// fetches the copy itself).
std::shared_ptr<EarlyDownload> start_published_servers_download(
    runtime::asio::any_io_executor executor, runtime::asio::thread_pool& pool,
    std::string_view web_base, std::string_view folder_name, const ClientProfile& profile,
    const config::LauncherConfig& config, std::shared_ptr<StagingFolder> staging);

// A deploy step: nothing at all when the profile names no server; otherwise the published copy
// when it passes `is_plain_server_list` (downloaded beside the target, or taken from `early`,
// and moved into place only then), else the launcher's own list. A failed download is not an
// error. `pool` runs the download client.
runtime::Task<LsResult<void>> ensure_servers(runtime::asio::thread_pool& pool, std::string web_base,
                                             std::string folder_name,
                                             std::filesystem::path client_dir,
                                             ClientProfile profile, config::LauncherConfig config,
                                             std::shared_ptr<EarlyDownload> early = nullptr);

}  // namespace quorvane::gravit
