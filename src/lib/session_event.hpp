#pragma once
// "session-refreshed", the one way a renewed session reaches the page: the refresh token stays
// native, so it is left out here rather than by each renewal that announces a session.
#include <functional>

#include "lib/app_handle.hpp"
#include "shared/user_session.hpp"

namespace quorvane::lib {

// What a renewal (the session loop, the start-up restore, PLAY and repair) calls with the
// session it now holds; the page receives it without the refresh token.
std::function<void(const UserSession&)> session_refreshed_event(AppHandle* app);

}  // namespace quorvane::lib
