#pragma once
// The records of the administration panel as the site API sends them. The values are not
// interpreted: time stamps stay texts, and nothing is checked beyond its JSON type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace quorvane::admin {

struct AdminMe {
    bool is_admin = false;
    std::string username;
};

struct AdminStats {
    std::int64_t users_total = 0;
    std::int64_t users_verified = 0;
    std::int64_t sessions_active = 0;
    std::int64_t registrations_24h = 0;
};

struct AdminUserRow {
    std::int64_t id = 0;
    std::string username;
    std::string email;
    bool email_verified = false;
    bool is_admin = false;
    bool is_banned = false;
    std::string created_at;
};

struct PaginatedUsers {
    std::vector<AdminUserRow> items;
    std::int64_t page = 0;
    std::int64_t total = 0;
};

struct AdminSessionRow {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    std::string username;
    std::string access_token;
    std::optional<std::string> server_id;
    std::string expire_at;
    std::optional<std::string> mac_address;
    std::optional<std::string> ip_address;
};

struct PaginatedSessions {
    std::vector<AdminSessionRow> items;
    std::int64_t page = 0;
    std::int64_t total = 0;
};

struct KnownDevice {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    std::string mac_address;
    std::string first_seen;
    std::string last_seen;
};

struct UserDevicesResponse {
    std::vector<KnownDevice> items;
    bool suspicious = false;
};

struct NewsRow {
    std::int64_t id = 0;
    std::string tag;
    std::string title;
    std::string body;
    std::string published_at;
    bool is_published = false;
    std::string created_at;
    std::string updated_at;
};

// What the page sees of a session token that is not its own to know: the first six characters,
// "…" and the last four; a token of twelve characters or fewer becomes "…" alone.
std::string shorten_token(const std::string& token);

}  // namespace quorvane::admin

namespace quorvane::json {

template <>
struct RecordTraits<admin::AdminMe> {
    using R = admin::AdminMe;
    static constexpr std::string_view name = "AdminMe";
    static constexpr auto fields =
        std::make_tuple(field("is_admin", &R::is_admin), field("username", &R::username));
};

template <>
struct RecordTraits<admin::AdminStats> {
    using R = admin::AdminStats;
    static constexpr std::string_view name = "AdminStats";
    static constexpr auto fields = std::make_tuple(
        field("users_total", &R::users_total), field("users_verified", &R::users_verified),
        field("sessions_active", &R::sessions_active),
        field("registrations_24h", &R::registrations_24h));
};

template <>
struct RecordTraits<admin::AdminUserRow> {
    using R = admin::AdminUserRow;
    static constexpr std::string_view name = "AdminUserRow";
    static constexpr auto fields = std::make_tuple(
        field("id", &R::id), field("username", &R::username), field("email", &R::email),
        field("email_verified", &R::email_verified), field("is_admin", &R::is_admin),
        field("is_banned", &R::is_banned), field("created_at", &R::created_at));
};

template <>
struct RecordTraits<admin::PaginatedUsers> {
    using R = admin::PaginatedUsers;
    static constexpr std::string_view name = "PaginatedUsers";
    static constexpr auto fields = std::make_tuple(
        field("items", &R::items), field("page", &R::page), field("total", &R::total));
};

template <>
struct RecordTraits<admin::AdminSessionRow> {
    using R = admin::AdminSessionRow;
    static constexpr std::string_view name = "AdminSessionRow";
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("user_id", &R::user_id),
                        field("username", &R::username), field("access_token", &R::access_token),
                        field("server_id", &R::server_id), field("expire_at", &R::expire_at),
                        field("mac_address", &R::mac_address), field("ip_address", &R::ip_address));
};

template <>
struct RecordTraits<admin::PaginatedSessions> {
    using R = admin::PaginatedSessions;
    static constexpr std::string_view name = "PaginatedSessions";
    static constexpr auto fields = std::make_tuple(
        field("items", &R::items), field("page", &R::page), field("total", &R::total));
};

template <>
struct RecordTraits<admin::KnownDevice> {
    using R = admin::KnownDevice;
    static constexpr std::string_view name = "KnownDevice";
    static constexpr auto fields = std::make_tuple(
        field("id", &R::id), field("user_id", &R::user_id), field("mac_address", &R::mac_address),
        field("first_seen", &R::first_seen), field("last_seen", &R::last_seen));
};

template <>
struct RecordTraits<admin::UserDevicesResponse> {
    using R = admin::UserDevicesResponse;
    static constexpr std::string_view name = "UserDevicesResponse";
    static constexpr auto fields =
        std::make_tuple(field("items", &R::items), field("suspicious", &R::suspicious));
};

template <>
struct RecordTraits<admin::NewsRow> {
    using R = admin::NewsRow;
    static constexpr std::string_view name = "NewsRow";
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("tag", &R::tag), field("title", &R::title),
                        field("body", &R::body), field("published_at", &R::published_at),
                        field("is_published", &R::is_published),
                        field("created_at", &R::created_at), field("updated_at", &R::updated_at));
};

}  // namespace quorvane::json
