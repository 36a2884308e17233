// The steps over the LaunchServer link, under its lock: fresh settings and connection, the
// session, the profile list and the chosen profile completed from the server.
#include "deploy/deploy_run.hpp"
#include "deploy/deploy_texts.hpp"
#include "gravit/profile/profile_list.hpp"
#include "gravit/profile/supplement_profile.hpp"
#include "gravit/session/session_upkeep.hpp"
#include "launch/launch_dirs.hpp"
#include "self_update/remote_version.hpp"

namespace quorvane::deploy {

namespace {

StepOutcome failed(const LaunchServerError& e) {
    return e.text();
}

// Renews a session about to run out; a failure is dropped, a replacement announced.
runtime::Task<void> refresh_under_lock(DeployRun& run) {
    gravit::GravitClient& client = **run.client;
    std::string bearer = run.config.gravit_bearer_token;
    auto changed = co_await gravit::refresh_session(client, std::move(bearer));
    if (changed && *changed && client.session && run.services.session_refreshed) {
        run.services.session_refreshed(clone_session(*client.session));
    }
}

}  // namespace

runtime::Task<StepOutcome> lock_client(DeployRun& run) {
    run.client.emplace(co_await run.services.gravit->lock());
    co_return std::nullopt;
}

runtime::Task<StepOutcome> unlock_client(DeployRun& run) {
    run.client.reset();
    co_return std::nullopt;
}

// The addresses and the handshake token come from the settings anew on every run.
runtime::Task<StepOutcome> apply_settings(DeployRun& run) {
    gravit::apply_gravit_config(**run.client, run.config);
    co_return std::nullopt;
}

// Every run starts on a new connection; requests still waiting on the old one fail.
runtime::Task<StepOutcome> close_connection(DeployRun& run) {
    co_await gravit::ws_close(*(*run.client)->ws);
    co_return std::nullopt;
}

// A handshake that demands a newer launcher hands over to the self-update, without the lock.
runtime::Task<StepOutcome> connect(DeployRun& run) {
    auto connected = co_await gravit::ensure_connected(**run.client);
    if (connected) co_return std::nullopt;
    std::string text = connected.error().text();
    if (!self_update::is_update_required_error(text) || !run.services.self_heal) co_return text;
    run.client.reset();
    co_return co_await run.services.self_heal();
}

runtime::Task<StepOutcome> require_session(DeployRun& run) {
    if (!(*run.client)->session) co_return std::string(gravit::not_signed_in_text);
    co_return std::nullopt;
}

runtime::Task<StepOutcome> refresh_and_announce(DeployRun& run) {
    co_await refresh_under_lock(run);
    co_return std::nullopt;
}

runtime::Task<StepOutcome> authenticate(DeployRun& run) {
    auto done = co_await gravit::ensure_authenticated(**run.client);
    if (!done) co_return failed(done.error());
    co_return std::nullopt;
}

runtime::Task<StepOutcome> fetch_profile_list(DeployRun& run) {
    auto fetched = co_await gravit::fetch_profiles(**run.client);
    if (!fetched) co_return failed(fetched.error());
    co_return std::nullopt;
}

// The run reads the client's list, which the fetch has just replaced.
runtime::Task<StepOutcome> require_profiles(DeployRun& run) {
    if (!(*run.client)->profiles.empty()) co_return std::nullopt;
    co_return std::string(run.is_deploy() ? no_profiles_deploy_text : no_profiles_repair_text);
}

// The page's choice (an empty text counts), else the configured one; the first profile when
// neither names a profile of the list.
runtime::Task<StepOutcome> choose_profile(DeployRun& run) {
    const std::optional<std::string> requested =
        run.request.profile_uuid ? run.request.profile_uuid : run.config.profile_uuid;
    run.profile_uuid = gravit::select_profile_uuid((*run.client)->profiles, requested).value_or("");
    co_return std::nullopt;
}

runtime::Task<StepOutcome> select_on_server(DeployRun& run) {
    std::string uuid = run.profile_uuid;
    auto selected = co_await gravit::set_profile(**run.client, std::move(uuid));
    if (!selected) co_return failed(selected.error());
    co_return std::nullopt;
}

// The run works on its own copy; the client's list stays as the server sent it.
runtime::Task<StepOutcome> copy_profile(DeployRun& run) {
    auto found = gravit::find_profile((*run.client)->profiles, run.profile_uuid);
    if (!found) co_return std::string(profile_missing_text);
    run.profile = std::move(*found);
    run.folder_name = gravit::profile_folder_name(run.profile);
    run.web_base = (*run.client)->http_url;
    co_return std::nullopt;
}

// The launch folders follow from the completed profile (its Java version may come from the
// server's document).
runtime::Task<StepOutcome> complete_profile(DeployRun& run) {
    std::string base = run.web_base;
    std::string folder = run.folder_name;
    auto done = co_await gravit::supplement_profile(*run.services.pool, std::move(base),
                                                    std::move(folder), run.profile);
    if (!done) co_return failed(done.error());
    run.dirs = launch::launch_dirs(run.data_dir, run.profile);
    co_return std::nullopt;
}

runtime::Task<StepOutcome> copy_session(DeployRun& run) {
    if (!(*run.client)->session) co_return std::string(gravit::not_signed_in_text);
    run.session = clone_session(*(*run.client)->session);
    co_return std::nullopt;
}

// The session for the game: refreshed once more, then the client's newest one.
runtime::Task<StepOutcome> refresh_before_launch(DeployRun& run) {
    run.client.emplace(co_await run.services.gravit->lock());
    co_await refresh_under_lock(run);
    if ((*run.client)->session) run.session = clone_session(*(*run.client)->session);
    run.client.reset();
    co_return std::nullopt;
}

}  // namespace quorvane::deploy
