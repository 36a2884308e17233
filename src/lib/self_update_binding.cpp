#include "lib/self_update_binding.hpp"

#include "gravit/client/gravit_client.hpp"
#include "platform/command_line.hpp"
#include "update_runner/spawn_runner.hpp"

namespace quorvane::lib {

namespace {

// The LaunchServer's answer to this launcher, with the addresses the link already holds.
runtime::Task<std::optional<std::string>> probe_launch_server(std::shared_ptr<GravitLock> gravit) {
    std::optional<std::string> refused;
    {
        auto client = co_await gravit->lock();
        auto connected = co_await gravit::ensure_connected(*client);
        if (!connected) refused = connected.error().text();
    }
    co_return refused;
}

runtime::Task<std::string> self_heal(self_update::UpdateContext ctx) {
    co_return co_await self_update::self_heal_launcher_update(ctx);
}

}  // namespace

self_update::UpdateContext update_context(AppHandle* app, std::shared_ptr<AppState> state,
                                          boost::asio::thread_pool* pool) {
    self_update::UpdateContext ctx;
    ctx.pool = pool;
    ctx.progress = [app](const self_update::LauncherUpdateProgress& p) {
        emit_event(*app, Event::LauncherUpdateProgress, p);
    };
    ctx.start_install = [](const std::filesystem::path& installer, const std::string& expected) {
        std::optional<std::string> digest;
        if (!expected.empty()) digest = expected;
        return update_runner::spawn_update_runner(installer, digest);
    };
    ctx.exit_process = [app](int code) { app->exit(code); };
    if (state && state->gravit) {
        std::shared_ptr<GravitLock> gravit = state->gravit;
        ctx.probe_launch_server = [gravit] { return probe_launch_server(gravit); };
    }
    return ctx;
}

LauncherSelfHeal launcher_self_heal(AppHandle* app, std::shared_ptr<AppState> state,
                                    boost::asio::thread_pool* pool) {
    auto ctx =
        std::make_shared<self_update::UpdateContext>(update_context(app, std::move(state), pool));
    return [ctx] { return self_heal(*ctx); };
}

runtime::Task<Result<self_update::EnsureUpdateResult, std::string>> ensure_launcher_updated_command(
    self_update::UpdateContext ctx) {
    const bool post_update = self_update::has_post_update_flag(platform::command_line());
    co_return co_await self_update::ensure_launcher_updated(ctx, post_update);
}

}  // namespace quorvane::lib
