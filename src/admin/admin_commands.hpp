#pragma once
// The administration panel's commands: each resolves the player's token, sends one request and
// answers a record, nothing, or one error text. They keep no state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "admin/admin_records.hpp"
#include "auth_http/access_token.hpp"
#include "auth_http/settings.hpp"
#include "common/result.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::admin {

// What every command needs: where the signed-in session is found, the pool for blocking work
// and the transport's limits.
struct AdminLink {
    std::shared_ptr<auth_http::SessionSource> sessions;
    boost::asio::thread_pool* pool = nullptr;
    auth_http::AuthHttpSettings settings{};
};

template <class T>
using AdminResult = runtime::Task<Result<T, std::string>>;

// The three account flags; a flag not given is sent as null.
struct UserFlags {
    std::optional<bool> email_verified;
    std::optional<bool> is_admin;
    std::optional<bool> is_banned;
};

struct NewsForm {
    std::string tag;
    std::string title;
    std::string body;
    bool is_published = false;
};

// Request paths and bodies.
std::string users_path(const std::optional<std::string>& search, std::optional<std::int64_t> page);
std::string sessions_path(std::optional<std::int64_t> user_id, std::optional<std::int64_t> page);
// The bodies as JSON text, keys in the order of the records' tables below.
std::string user_flags_body(const UserFlags& flags);
std::string news_body(const NewsForm& form);

AdminResult<AdminMe> admin_get_me(AdminLink link, std::string access_token);
AdminResult<AdminStats> admin_get_stats(AdminLink link, std::string access_token);
AdminResult<PaginatedUsers> admin_list_users(AdminLink link, std::string access_token,
                                             std::optional<std::string> search,
                                             std::optional<std::int64_t> page);
AdminResult<AdminUserRow> admin_update_user(AdminLink link, std::string access_token,
                                            std::int64_t id, UserFlags flags);
AdminResult<Ok> admin_delete_user(AdminLink link, std::string access_token, std::int64_t id);
AdminResult<Ok> admin_revoke_user_sessions(AdminLink link, std::string access_token,
                                           std::int64_t id);
AdminResult<UserDevicesResponse> admin_list_user_devices(AdminLink link, std::string access_token,
                                                         std::int64_t id);
// Every session token in the answer is shortened (`shorten_token`): the page never receives
// another session's token whole, whatever the site sends.
AdminResult<PaginatedSessions> admin_list_sessions(AdminLink link, std::string access_token,
                                                   std::optional<std::int64_t> user_id,
                                                   std::optional<std::int64_t> page);
AdminResult<Ok> admin_revoke_session(AdminLink link, std::string access_token, std::int64_t id);
AdminResult<std::vector<NewsRow>> admin_list_news(AdminLink link, std::string access_token);
AdminResult<NewsRow> admin_create_news(AdminLink link, std::string access_token, NewsForm form);
AdminResult<NewsRow> admin_update_news(AdminLink link, std::string access_token, std::int64_t id,
                                       NewsForm form);
AdminResult<Ok> admin_delete_news(AdminLink link, std::string access_token, std::int64_t id);

}  // namespace quorvane::admin

namespace quorvane::json {

// The site reads the flags as given: each key always there, an untouched flag as null.
template <>
struct RecordTraits<admin::UserFlags> {
    using R = admin::UserFlags;
    static constexpr std::string_view name = "UserFlags";
    static constexpr auto fields =
        std::make_tuple(field("email_verified", &R::email_verified),
                        field("is_admin", &R::is_admin), field("is_banned", &R::is_banned));
};

// The news body's keys go in this order, whatever the order of the form's members.
template <>
struct RecordTraits<admin::NewsForm> {
    using R = admin::NewsForm;
    static constexpr std::string_view name = "NewsForm";
    static constexpr auto fields =
        std::make_tuple(field("body", &R::body), field("is_published", &R::is_published),
                        field("tag", &R::tag), field("title", &R::title));
};

}  // namespace quorvane::json
