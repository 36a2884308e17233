#include "lib/session_event.hpp"

#include "gravit/session/session_commands.hpp"

namespace quorvane::lib {

std::function<void(const UserSession&)> session_refreshed_event(AppHandle* app) {
    return [app](const UserSession& session) {
        app->emit(Event::SessionRefreshed, json::to_json(gravit::session_for_page(session)));
    };
}

}  // namespace quorvane::lib
