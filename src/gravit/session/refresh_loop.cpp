#include "gravit/session/refresh_loop.hpp"

#include "gravit/session/session_upkeep.hpp"

namespace quorvane::gravit {

using runtime::Task;

Task<void> session_refresh_pass(std::shared_ptr<GravitLock> gravit, SessionRefreshed on_refreshed) {
    // Read before the lock is taken.
    std::string bearer_token = configured_bearer_token();
    auto client = co_await gravit->lock();
    if (!client->session) co_return;
    auto refreshed = co_await refresh_session(*client, std::move(bearer_token));
    if (refreshed && *refreshed && client->session && on_refreshed) {
        on_refreshed(session_for_page(*client->session));
    }
}

Task<void> session_refresh_loop(std::shared_ptr<GravitLock> gravit, SessionRefreshed on_refreshed,
                                RefreshLoopSettings settings) {
    for (;;) {
        co_await runtime::sleep_for(settings.period);
        try {
            co_await session_refresh_pass(gravit, on_refreshed);
        } catch (...) {
            // A failed pass only waits for the next one.
        }
    }
}

}  // namespace quorvane::gravit
