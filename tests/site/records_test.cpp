// The administration records and the site's error body: one reading rule for all of them,
// and the compact text the commands answer with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "admin/admin_records.hpp"
#include "auth_http/site_reply.hpp"

namespace quorvane::admin {
namespace {

// "=" and the written record when the text reads, else "!" and the refusal.
template <class T>
std::string outcome(std::string_view text) {
    auto read = json::from_json<T>(text);
    if (!read) return "!" + read.error().text();
    return "=" + json::to_json(*read);
}

struct Case {
    std::string_view what;
    std::function<std::string(std::string_view)> read;
    std::string input;
    std::string expected;  // "=text" exactly, or "!prefix" of the refusal
};

const std::string session_nulls =
    R"({"id":1,"user_id":2,"username":"u","access_token":"t","server_id":null,"expire_at":"e",)"
    R"("mac_address":null,"ip_address":null})";

TEST(AdminRecords, ReadAndWrittenByOneRule) {
    const auto me = outcome<AdminMe>;
    const auto stats = outcome<AdminStats>;
    const auto session = outcome<AdminSessionRow>;
    const auto users = outcome<PaginatedUsers>;
    const auto news = outcome<std::vector<NewsRow>>;
    const auto error = outcome<auth_http::ApiErrorBody>;
    const auto row = outcome<AdminUserRow>;
    const std::string stats_ok =
        R"(={"users_total":1,"users_verified":2,"sessions_active":3,"registrations_24h":4})";
    const std::string user_fields =
        R"("username":"u","email":"e","email_verified":true,"is_admin":false,"is_banned":false,"created_at":"c")";
    const Case cases[] = {
        {"extra key of any type is skipped", stats,
         R"({"users_total":1,"x":{"deep":[1,{"a":null}]},"users_verified":2,"sessions_active":3,"registrations_24h":4,"x":1})",
         stats_ok},
        {"missing required key", stats,
         R"({"users_total":1,"users_verified":2,"sessions_active":3})",
         "!missing field `registrations_24h`"},
        {"known key twice", stats,
         R"({"users_total":1,"users_total":1,"users_verified":2,"sessions_active":3,"registrations_24h":4})",
         "!duplicate field `users_total`"},
        {"optional keys absent", session,
         R"({"id":1,"user_id":2,"username":"u","access_token":"t","expire_at":"e"})",
         "=" + session_nulls},
        {"optional key null", session,
         R"({"id":1,"user_id":2,"username":"u","access_token":"t","expire_at":"e","mac_address":null})",
         "=" + session_nulls},
        {"optional key twice", session,
         R"({"id":1,"user_id":2,"username":"u","access_token":"t","expire_at":"e","ip_address":null,"ip_address":"1"})",
         "!duplicate field `ip_address`"},
        {"optional text of another type", session,
         R"({"id":1,"user_id":2,"username":"u","access_token":"t","expire_at":"e","server_id":5})",
         "!invalid type"},
        {"integer -5", row, R"({"id":-5,)" + std::string(user_fields) + "}",
         R"(={"id":-5,)" + std::string(user_fields) + "}"},
        {"largest i64", row, R"({"id":9223372036854775807,)" + std::string(user_fields) + "}",
         R"(={"id":9223372036854775807,)" + std::string(user_fields) + "}"},
        {"beyond i64", row, R"({"id":9223372036854775808,)" + std::string(user_fields) + "}",
         "!invalid value"},
        {"whole float", row, R"({"id":12.0,)" + std::string(user_fields) + "}", "!invalid type"},
        {"exponent", row, R"({"id":1e1,)" + std::string(user_fields) + "}", "!invalid type"},
        {"digits in a string", row, R"({"id":"12",)" + std::string(user_fields) + "}",
         "!invalid type"},
        {"null for a required key", me, R"({"is_admin":null,"username":"a"})", "!invalid type"},
        {"key in capitals is unknown", row, R"({"ID":12,)" + std::string(user_fields) + "}",
         "!missing field `id`"},
        {"array form", me, R"([true,"admin"])", R"(={"is_admin":true,"username":"admin"})"},
        {"array form, one element", me, R"([true])",
         "!invalid length 1, expected struct AdminMe with 2 elements"},
        {"array form, three elements", me, R"([true,"a",1])", "!trailing characters"},
        {"array form, seven elements", session, R"([1,2,"u","t",null,"e",null])",
         "!invalid length 7"},
        {"array form, fifth null", session, R"([1,2,"u","t",null,"e",null,null])",
         "=" + session_nulls},
        {"neither object nor array", me, "null", "!invalid type"},
        {"empty body", me, "", "!"},
        {"blank body", me, " \n ", "!"},
        {"trailing blanks", me, "{\"is_admin\":false,\"username\":\"a\"} \r\n",
         R"(={"is_admin":false,"username":"a"})"},
        {"a second document", me, R"({"is_admin":false,"username":"a"}{})", "!trailing characters"},
        {"empty page", users, R"({"items":[],"page":1,"total":0})",
         R"(={"items":[],"page":1,"total":0})"},
        {"null list", users, R"({"items":null,"page":1,"total":0})", "!invalid type"},
        {"one bad row refuses the page", users,
         R"({"items":[{"id":1,)" + std::string(user_fields) +
             R"(},{"id":"2"}],"page":1,"total":2})",
         "!invalid type"},
        {"empty news list", news, "[]", "=[]"},
        {"news list, one null published_at", news,
         R"([{"id":1,"tag":"t","title":"x","body":"b","published_at":null,"is_published":true,"created_at":"c","updated_at":"u"}])",
         "!invalid type"},
        {"news list given as an object", news, R"({"id":1})", "!invalid type"},
        {"error body with more keys", error, R"({"error":"forbidden","detail":"x"})", "="},
        {"error body without error", error, R"({"message":"x"})", "!missing field `error`"},
        {"error as a number", error, R"({"error":403})", "!invalid type"},
        {"error body array form", error, R"(["a","b"])", "!trailing characters"},
    };
    for (const auto& c : cases) {
        const std::string got = c.read(c.input);
        if (c.expected.starts_with('=')) {
            if (c.expected == "=")
                EXPECT_TRUE(got.starts_with("=")) << c.what << ": " << got;
            else
                EXPECT_EQ(got, c.expected) << c.what;
        } else {
            EXPECT_TRUE(got.starts_with(c.expected)) << c.what << ": " << got;
        }
    }
}

TEST(AdminRecords, TextsAreWrittenWithShortEscapesAndRawUtf8) {
    NewsRow row;
    row.id = 7;
    row.title = "Say \"hi\"\nДом\\\x01";
    EXPECT_EQ(json::to_json(row),
              R"({"id":7,"tag":"","title":"Say \"hi\"\nДом\\\u0001","body":"","published_at":"",)"
              R"("is_published":false,"created_at":"","updated_at":""})");
}

TEST(AdminRecords, SessionTokensAreShortenedBeforeThePageSeesThem) {
    EXPECT_EQ(shorten_token("0123456789abcdef"), "012345…cdef");
    EXPECT_EQ(shorten_token("0123456789abc"), "012345…9abc");
    EXPECT_EQ(shorten_token("0123456789ab"), "…");
    EXPECT_EQ(shorten_token(""), "…");
    // Characters, not bytes: a cut never splits one.
    EXPECT_EQ(shorten_token("ЖЖЖЖЖЖЖЖЖЖЖЖЖ"), "ЖЖЖЖЖЖ…ЖЖЖЖ");
}

}  // namespace
}  // namespace quorvane::admin
