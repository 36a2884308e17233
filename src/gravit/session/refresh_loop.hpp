#pragma once
// The background task that keeps the signed-in session fresh while the launcher stays open.
#include <chrono>
#include <memory>

#include "gravit/session/restore_at_startup.hpp"

namespace quorvane::gravit {

struct RefreshLoopSettings {
    // Pause before each pass, counted from the end of the previous one. Tests shorten it.
    std::chrono::steady_clock::duration period = std::chrono::seconds(300);
};

// Never returns. Each pass reads the configuration, takes the client-state lock and renews a
// session that is due, announcing every replacement through `on_refreshed` (with the session
// as the page may see it); failures wait for the next pass.
runtime::Task<void> session_refresh_loop(std::shared_ptr<GravitLock> gravit,
                                         SessionRefreshed on_refreshed,
                                         RefreshLoopSettings settings = {});

// One pass, for the loop and its tests.
runtime::Task<void> session_refresh_pass(std::shared_ptr<GravitLock> gravit,
                                         SessionRefreshed on_refreshed);

}  // namespace quorvane::gravit
