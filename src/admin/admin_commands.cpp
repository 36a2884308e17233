#include "admin/admin_commands.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "admin/admin_request.hpp"
#include "auth_http/site_reply.hpp"
#include "common/text.hpp"

namespace quorvane::admin {

namespace {

using Json = nlohmann::json;

// Resolves the token, then sends the one request of the command.
template <class Reply>
AdminResult<Reply> send_as_player(AdminLink link, std::string access_token, std::string method,
                                  std::string path, std::optional<std::string> body) {
    auto token = co_await auth_http::resolve_access_token(*link.sessions, std::move(access_token));
    if (!token) co_return fail(std::move(token).error());
    auto reply = co_await admin_request<Reply>(*link.pool, std::move(method), std::move(path),
                                               std::move(*token), std::move(body), link.settings);
    co_return reply;
}

// The commands whose answer is null: the reply only has to be a success.
AdminResult<Ok> send_for_success(AdminLink link, std::string access_token, std::string method,
                                 std::string path, std::optional<std::string> body) {
    auto reply = co_await send_as_player<Json>(std::move(link), std::move(access_token),
                                               std::move(method), std::move(path), std::move(body));
    if (!reply) co_return fail(std::move(reply).error());
    co_return Ok{};
}

std::string user_path(std::int64_t id, std::string_view rest = {}) {
    return fmt::format("/api/admin/users/{}{}", id, rest);
}

}  // namespace

std::string users_path(const std::optional<std::string>& search, std::optional<std::int64_t> page) {
    std::vector<std::string> parts;
    if (search) {
        if (auto text = trim(*search); !text.empty()) {
            parts.push_back(auth_http::query_part("search", text));
        }
    }
    if (page) parts.push_back(fmt::format("page={}", *page));
    return auth_http::path_with_query("/api/admin/users", parts);
}

std::string sessions_path(std::optional<std::int64_t> user_id, std::optional<std::int64_t> page) {
    std::vector<std::string> parts;
    if (user_id) parts.push_back(fmt::format("user_id={}", *user_id));
    if (page) parts.push_back(fmt::format("page={}", *page));
    return auth_http::path_with_query("/api/admin/sessions", parts);
}

std::string user_flags_body(const UserFlags& flags) {
    return json::to_json(flags);
}

std::string news_body(const NewsForm& form) {
    return json::to_json(form);
}

AdminResult<AdminMe> admin_get_me(AdminLink link, std::string access_token) {
    return send_as_player<AdminMe>(std::move(link), std::move(access_token), "GET", "/api/admin/me",
                                   std::nullopt);
}

AdminResult<AdminStats> admin_get_stats(AdminLink link, std::string access_token) {
    return send_as_player<AdminStats>(std::move(link), std::move(access_token), "GET",
                                      "/api/admin/stats", std::nullopt);
}

AdminResult<PaginatedUsers> admin_list_users(AdminLink link, std::string access_token,
                                             std::optional<std::string> search,
                                             std::optional<std::int64_t> page) {
    return send_as_player<PaginatedUsers>(std::move(link), std::move(access_token), "GET",
                                          users_path(search, page), std::nullopt);
}

AdminResult<AdminUserRow> admin_update_user(AdminLink link, std::string access_token,
                                            std::int64_t id, UserFlags flags) {
    return send_as_player<AdminUserRow>(std::move(link), std::move(access_token), "PATCH",
                                        user_path(id), user_flags_body(flags));
}

AdminResult<Ok> admin_delete_user(AdminLink link, std::string access_token, std::int64_t id) {
    return send_for_success(std::move(link), std::move(access_token), "DELETE", user_path(id),
                            std::nullopt);
}

AdminResult<Ok> admin_revoke_user_sessions(AdminLink link, std::string access_token,
                                           std::int64_t id) {
    return send_for_success(std::move(link), std::move(access_token), "POST",
                            user_path(id, "/revoke-sessions"), std::string("{}"));
}

AdminResult<UserDevicesResponse> admin_list_user_devices(AdminLink link, std::string access_token,
                                                         std::int64_t id) {
    return send_as_player<UserDevicesResponse>(std::move(link), std::move(access_token), "GET",
                                               user_path(id, "/devices"), std::nullopt);
}

AdminResult<PaginatedSessions> admin_list_sessions(AdminLink link, std::string access_token,
                                                   std::optional<std::int64_t> user_id,
                                                   std::optional<std::int64_t> page) {
    std::string method = "GET";
    std::string path = sessions_path(user_id, page);
    std::optional<std::string> no_body;
    auto reply = co_await send_as_player<PaginatedSessions>(
        std::move(link), std::move(access_token), std::move(method), std::move(path),
        std::move(no_body));
    if (!reply) co_return reply;
    for (auto& row : reply->items) row.access_token = shorten_token(row.access_token);
    co_return reply;
}

AdminResult<Ok> admin_revoke_session(AdminLink link, std::string access_token, std::int64_t id) {
    return send_for_success(std::move(link), std::move(access_token), "DELETE",
                            fmt::format("/api/admin/sessions/{}", id), std::nullopt);
}

AdminResult<std::vector<NewsRow>> admin_list_news(AdminLink link, std::string access_token) {
    return send_as_player<std::vector<NewsRow>>(std::move(link), std::move(access_token), "GET",
                                                "/api/admin/news", std::nullopt);
}

AdminResult<NewsRow> admin_create_news(AdminLink link, std::string access_token, NewsForm form) {
    return send_as_player<NewsRow>(std::move(link), std::move(access_token), "POST",
                                   "/api/admin/news", news_body(form));
}

AdminResult<NewsRow> admin_update_news(AdminLink link, std::string access_token, std::int64_t id,
                                       NewsForm form) {
    return send_as_player<NewsRow>(std::move(link), std::move(access_token), "PUT",
                                   fmt::format("/api/admin/news/{}", id), news_body(form));
}

AdminResult<Ok> admin_delete_news(AdminLink link, std::string access_token, std::int64_t id) {
    return send_for_success(std::move(link), std::move(access_token), "DELETE",
                            fmt::format("/api/admin/news/{}", id), std::nullopt);
}

}  // namespace quorvane::admin
