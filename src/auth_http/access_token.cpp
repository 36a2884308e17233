#include "auth_http/access_token.hpp"

#include "common/text.hpp"

namespace quorvane::auth_http {

runtime::Task<Result<std::string, std::string>> resolve_access_token(SessionSource& source,
                                                                     std::string access_token) {
    if (auto given = trim(access_token); !given.empty()) co_return std::string(given);
    auto dir = source.data_dir();
    if (auto held = co_await source.held_access_token()) co_return std::move(*held);
    if (auto stored = source.load_session(); stored && stored->has_value()) {
        co_return std::move((*stored)->accessToken);
    }
    if (auto saved = source.load_saved_session(dir); saved && saved->has_value()) {
        co_return std::move((*saved)->accessToken);
    }
    co_return fail(std::string(session_expired_text));
}

}  // namespace quorvane::auth_http
