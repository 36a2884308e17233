// The steps that bring the files in line, without the lock: the client folder, the root jars,
// the Java runtime, the launcher runtime jars, the assets and the server list.
#include "deploy/deploy_run.hpp"
#include "gravit/assets/ensure_assets.hpp"
#include "gravit/java_runtime/java_install.hpp"
#include "gravit/launcher_runtime/launcher_runtime.hpp"
#include "gravit/profile/java_version.hpp"
#include "gravit/servers/servers_dat.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "launch/launch_dirs.hpp"

namespace quorvane::deploy {

namespace fs = std::filesystem;

namespace {

// A path in the answer is shown within the data directory, as the player sees the folders.
StepOutcome outcome(const DeployRun& run, const LsResult<void>& done) {
    if (done) return std::nullopt;
    return done.error().text_within(run.data_dir);
}

gravit::SyncEnv sync_env(const DeployRun& run) {
    return {run.services.gravit, run.services.progress, run.services.pool};
}

// The run's staging folder, made on first use; none when it cannot be made (the steps then
// download for themselves).
const std::shared_ptr<gravit::StagingFolder>& staging(DeployRun& run) {
    if (!run.staging) run.staging = gravit::StagingFolder::create(run.data_dir);
    return run.staging;
}

// Once the sync has brought the client folder in line, a root jar still missing there is one
// that the root jar step will ask the web base for: its download starts now.
void start_root_jars(DeployRun& run, runtime::asio::any_io_executor executor) {
    run.early_root_jars =
        gravit::start_root_jar_downloads(std::move(executor), *run.services.pool, run.web_base,
                                         run.folder_name, run.dirs.client, staging(run));
}

}  // namespace

// The published server list is wanted whatever the sync does; its download starts with it.
runtime::Task<StepOutcome> start_server_list_download(DeployRun& run) {
    auto executor = co_await runtime::asio::this_coro::executor;
    run.early_servers = gravit::start_published_servers_download(
        executor, *run.services.pool, run.web_base, run.folder_name, run.profile, run.config,
        staging(run));
    co_return std::nullopt;
}

runtime::Task<StepOutcome> sync_client(DeployRun& run) {
    // Repair verifies every file and always checks the free space.
    const bool verify_all = !run.is_deploy();
    const bool skip_disk_check = run.is_deploy() && run.skip_disk_check;
    gravit::SyncEnv env = sync_env(run);
    gravit::ClientProfile profile = run.profile;
    std::string uuid = run.profile_uuid;
    fs::path data_dir = run.data_dir;
    auto executor = co_await runtime::asio::this_coro::executor;
    std::function<void()> client_synced = [&run, executor] { start_root_jars(run, executor); };
    auto done = co_await gravit::sync_full_profile(std::move(env), std::move(profile),
                                                   std::move(uuid), std::move(data_dir), verify_all,
                                                   skip_disk_check, std::move(client_synced));
    co_return outcome(run, done);
}

// Repair writes the server list anew; a list that cannot be removed (or is not there) is no
// failure.
runtime::Task<StepOutcome> remove_server_list(DeployRun& run) {
    std::error_code ec;
    fs::remove(run.dirs.client / gravit::servers_dat_name, ec);
    co_return std::nullopt;
}

runtime::Task<StepOutcome> fetch_root_jars(DeployRun& run) {
    std::string base = run.web_base;
    std::string folder = run.folder_name;
    fs::path client = run.dirs.client;
    gravit::RootJarDownloads early = std::move(run.early_root_jars);
    auto done =
        co_await gravit::ensure_root_jars(*run.services.pool, std::move(base), std::move(folder),
                                          std::move(client), std::move(early));
    co_return outcome(run, done);
}

runtime::Task<StepOutcome> install_java(DeployRun& run) {
    gravit::JavaInstallEnv env{run.services.pool, run.services.adoptium_base,
                               run.services.progress};
    std::string base = run.web_base;
    std::string version = gravit::profile_java_version(run.profile);
    fs::path java = run.dirs.java;
    auto done = co_await gravit::ensure_java(std::move(env), std::move(base), std::move(version),
                                             std::move(java));
    co_return outcome(run, done);
}

runtime::Task<StepOutcome> fetch_launcher_runtime(DeployRun& run) {
    std::string base = run.web_base;
    fs::path runtime_dir = run.dirs.runtime;
    auto done = co_await gravit::ensure_launcher_runtime(*run.services.pool, std::move(base),
                                                         std::move(runtime_dir));
    co_return outcome(run, done);
}

runtime::Task<StepOutcome> fetch_assets(DeployRun& run) {
    const bool skip_disk_check = run.is_deploy() && run.skip_disk_check;
    gravit::SyncEnv env = sync_env(run);
    std::string uuid = run.profile_uuid;
    gravit::ClientProfile profile = run.profile;
    fs::path data_dir = run.data_dir;
    auto done = co_await gravit::ensure_assets(std::move(env), std::move(uuid), std::move(profile),
                                               std::move(data_dir), skip_disk_check);
    co_return outcome(run, done);
}

runtime::Task<StepOutcome> write_server_list(DeployRun& run) {
    std::string base = run.web_base;
    std::string folder = run.folder_name;
    fs::path client = run.dirs.client;
    gravit::ClientProfile profile = run.profile;
    config::LauncherConfig config = run.config;
    std::shared_ptr<gravit::EarlyDownload> early = std::move(run.early_servers);
    auto done = co_await gravit::ensure_servers(
        *run.services.pool, std::move(base), std::move(folder), std::move(client),
        std::move(profile), std::move(config), std::move(early));
    co_return outcome(run, done);
}

}  // namespace quorvane::deploy
