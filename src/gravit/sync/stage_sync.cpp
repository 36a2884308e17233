// One sync stage: the "update" listing, the local plan, the downloads and the clean-up.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "gravit/download/download_http_client.hpp"
#include "gravit/download/make_folders.hpp"
#include "gravit/download/progress.hpp"
#include "gravit/download/update_url.hpp"
#include "gravit/gravit_log.hpp"
#include "gravit/profile/profile_list.hpp"
#include "gravit/session/session_upkeep.hpp"
#include "gravit/sync/disk_check.hpp"
#include "gravit/sync/folder_plan.hpp"
#include "gravit/sync/hashed_dir_json.hpp"
#include "gravit/sync/orphans.hpp"
#include "gravit/sync/placed_files.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "gravit/sync/stage_downloads.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;
using runtime::Task;

namespace {

DeployProgress stage_event(std::string_view stage, bool done) {
    DeployProgress p;
    p.phase = done ? fmt::format("{}_done", stage) : std::string(stage);
    p.current = done ? 1 : 0;
    p.total = 1;
    p.percent = done ? 100.0f : 0.0f;
    return p;
}

LsResult<UpdateListing> read_update_reply(const nlohmann::json& reply,
                                          const std::string& http_url) {
    if (!reply.is_object() || !reply.contains("hdir")) {
        return fail(LaunchServerError::websocket(std::string(no_hdir_text)));
    }
    auto tree = parse_hashed_dir(reply.at("hdir"));
    if (!tree) return fail(LaunchServerError::json(std::move(tree).error()));
    auto url = reply.find("url");
    const bool has_url = url != reply.end() && url->is_string();
    return UpdateListing{std::move(*tree),
                         update_base_url(has_url ? url->get<std::string>() : http_url)};
}

struct StageFilter {
    UpdateFilter filter;
    OrphanRule orphans = OrphanRule::every_extra;
};

// The player's own files live in the client folder only; whichever filter governs it, they stay.
StageFilter stage_filter(const ClientProfile& profile, const SyncStage& stage) {
    if (stage.name != stage_client) return {full_update_filter(), OrphanRule::every_extra};
    if (needs_full_client_sync(profile, stage.local)) {
        gravit_log(
            fmt::format("full client sync for {} (update list too narrow or essentials missing)",
                        stage.dir_name));
        return {full_update_filter(), OrphanRule::full_client};
    }
    return {build_update_filter(profile.update, profile.updateVerify, profile.updateExclusions),
            OrphanRule::client};
}

// `extra` loses what is removed here to make way for the downloads.
Task<LsResult<void>> fetch_items(runtime::asio::thread_pool& pool,
                                 std::shared_ptr<ProgressSink> sink, fs::path data_dir,
                                 SyncStage stage, std::string base, std::vector<DownloadItem> fetch,
                                 HashedDir& extra) {
    std::uint64_t sum = 0;
    for (const auto& item : fetch) sum += item.size;
    auto room = check_disk_space(data_dir, sum, stage.skip_disk_check);
    if (!room) co_return room;
    auto made = make_folders(stage.local);
    if (!made) co_return made;
    auto clear = clear_download_paths(stage.local, fetch, extra);
    if (!clear) co_return clear;
    auto client = download_http_client(pool);
    if (!client) co_return fail(std::move(client).error());
    StageDownloads downloads{.client = *client,
                             .sink = std::move(sink),
                             .local = stage.local,
                             .base = std::move(base),
                             .dir_name = stage.dir_name,
                             .total = sum};
    co_return co_await download_stage_items(std::move(downloads), std::move(fetch));
}

}  // namespace

Task<LsResult<UpdateListing>> request_update(std::shared_ptr<GravitLock> gravit,
                                             std::string profile_uuid, std::string dir_name) {
    auto client = co_await gravit->lock();
    auto signed_in = co_await ensure_authenticated(*client);
    if (!signed_in) co_return fail(std::move(signed_in).error());
    auto selected = co_await set_profile(*client, std::move(profile_uuid));
    if (!selected) co_return fail(std::move(selected).error());
    auto still_signed_in = co_await ensure_authenticated(*client);
    if (!still_signed_in) co_return fail(std::move(still_signed_in).error());
    nlohmann::json fields = {{"dirName", std::move(dir_name)}};
    auto reply = co_await ws_request(*client->ws, "update", std::move(fields));
    if (!reply) co_return fail(std::move(reply).error());
    co_return read_update_reply(*reply, client->http_url);
}

Task<LsResult<void>> sync_hdir(SyncEnv env, ClientProfile profile, fs::path data_dir,
                               SyncStage stage, std::string profile_uuid) {
    auto sink = std::make_shared<ProgressSink>(env.emit_deploy_progress);
    sink->report(stage_event(stage.name, false));
    auto listing = co_await request_update(env.gravit, std::move(profile_uuid), stage.dir_name);
    if (!listing) co_return fail(std::move(listing).error());

    const StageFilter filter = stage_filter(profile, stage);
    const FolderPlanOptions options{stage.verify_all, filter.orphans, env.pool};
    std::function<LsResult<FolderPlan>()> planning = [&tree = listing->tree, &stage, &filter,
                                                      options] {
        return plan_folder_sync(tree, stage.local, filter.filter, options);
    };
    auto planned = co_await runtime::run_blocking(*env.pool, std::move(planning));
    LsResult<FolderPlan> plan = std::move(*planned);
    if (!plan) co_return fail(std::move(plan).error());

    if (plan->fetch.size() != plan->expected.size()) {
        gravit_log(fmt::format("sync {}: skipping {} already-matching file(s), downloading {}",
                               stage.dir_name, plan->expected.size() - plan->fetch.size(),
                               plan->fetch.size()));
    }
    HashedDir extra = std::move(plan->extra);
    if (!plan->fetch.empty()) {
        auto fetched = co_await fetch_items(*env.pool, sink, data_dir, stage, listing->base,
                                            std::move(plan->fetch), extra);
        if (!fetched) co_return fetched;
    }
    std::function<LsResult<void>()> finishing = [&stage, &extra, &expected = plan->expected] {
        remove_orphans(stage.local, extra);
        return require_placed_files(stage.local, stage.dir_name, expected);
    };
    auto finished = co_await runtime::run_blocking(*env.pool, std::move(finishing));
    if (!*finished) co_return std::move(*finished);
    sink->report(stage_event(stage.name, true));
    co_return Ok{};
}

}  // namespace quorvane::gravit
