// The administration request against the stand-in site API over real TLS: every status and
// body case ends in its one text.
#include <gtest/gtest.h>

#include "admin/admin_records.hpp"
#include "admin/admin_request.hpp"
#include "admin/api_error_message.hpp"
#include "site_peer.hpp"

namespace quorvane::admin {
namespace {

using test::SiteStandInTest;

class AdminRequest : public SiteStandInTest {
protected:
    // "=" and the reply as compact JSON, or "!" and the error text.
    template <class Reply>
    std::string call(const std::string& method, const std::string& path,
                     std::optional<std::string> body = std::nullopt) {
        auto r = test::run_task(
            rt, admin_request<Reply>(rt.blocking_pool(), method, path, "tok", std::move(body), {}));
        if (!r) return "!" + r.error();
        return "=" + json::to_json(*r);
    }
};

TEST(ApiErrorMessage, EightCodesTranslatedOthersUnchanged) {
    const std::pair<const char*, const char*> cases[] = {
        {"forbidden", "Нет прав администратора."},
        {"unauthorized", "Сессия истекла. Войдите снова."},
        {"user_not_found", "Пользователь не найден."},
        {"news_not_found", "Новость не найдена."},
        {"session_not_found", "Сессия не найдена."},
        {"cannot_delete_self", "Нельзя удалить свой аккаунт."},
        {"invalid_news_fields", "Заполните все поля новости."},
        {"cannot_remove_own_admin", "Нельзя снять права админа у себя."},
        {"Forbidden", "Forbidden"},
        {"rate_limited", "rate_limited"},
        {"", ""},
    };
    for (const auto& [code, message] : cases) EXPECT_EQ(api_error_message(code), message) << code;
}

TEST_F(AdminRequest, StatusAndBodyTable) {
    const std::string stats = R"("users_total":1,"users_verified":1,"sessions_active":0)";
    const std::size_t over_cap = (std::size_t{16} << 20) + 1;
    struct Case {
        const char* what;
        const char* method;
        int status;
        std::string raw;
        std::string expected;
        bool stats_reply = false;  // else the generic reply
        std::size_t pad = 0;
    };
    const Case cases[] = {
        {"403 forbidden", "GET", 403, R"({"error":"forbidden"})", "!Нет прав администратора."},
        {"404 with more keys", "GET", 404, R"({"error":"user_not_found","id":5,"x":[1]})",
         "!Пользователь не найден."},
        {"code outside the table", "GET", 409, R"({"error":"slot_busy"})", "!slot_busy"},
        {"empty code", "GET", 409, R"({"error":""})", "!"},
        {"HTML error page", "GET", 500, "<html><body>Oops</body></html>",
         "!Ошибка сервера (500 Internal Server Error)"},
        {"no error key", "GET", 404, R"({"message":"gone"})", "!Ошибка сервера (404 Not Found)"},
        {"error as a number", "GET", 400, R"({"error":400})", "!Ошибка сервера (400 Bad Request)"},
        {"duplicate error key", "GET", 400, R"({"error":"a","error":"b"})",
         "!Ошибка сервера (400 Bad Request)"},
        {"429", "GET", 429, "", "!Ошибка сервера (429 Too Many Requests)"},
        {"status without a phrase", "GET", 520, "{}",
         "!Ошибка сервера (520 <unknown status code>)"},
        {"error body over the cap", "GET", 403, R"({"error":"forbidden"})",
         "!Ошибка сервера (403 Forbidden)", false, over_cap},
        {"DELETE 200 empty", "DELETE", 200, "", R"(={"ok":true})"},
        {"DELETE 204", "DELETE", 204, "", R"(={"ok":true})"},
        {"DELETE 200 not JSON", "DELETE", 200, "<html>", R"(={"ok":true})"},
        {"POST 204 empty", "POST", 204, "", "!Ошибка ответа сервера: error decoding response body"},
        {"generic any JSON", "POST", 200, "[1,\"x\"]", R"(=[1,"x"])"},
        {"generic trailing data", "POST", 200, "{} {}",
         "!Ошибка ответа сервера: error decoding response body"},
        {"record lacking a key", "GET", 200, "{" + stats + "}",
         "!Ошибка ответа сервера: error decoding response body", true},
        {"record with an extra key", "GET", 200, "{" + stats + R"(,"registrations_24h":2,"z":0})",
         R"(={"users_total":1,"users_verified":1,"sessions_active":0,"registrations_24h":2})",
         true},
        {"float for an integer", "GET", 200, "{" + stats + R"(,"registrations_24h":2.0})",
         "!Ошибка ответа сервера: error decoding response body", true},
        {"beyond i64", "GET", 200, "{" + stats + R"(,"registrations_24h":9223372036854775808})",
         "!Ошибка ответа сервера: error decoding response body", true},
        {"record over the cap", "GET", 200, "{" + stats + R"(,"registrations_24h":2})",
         "!Ошибка ответа сервера: error reading response body: longer than 16777216 bytes", true,
         over_cap},
    };
    for (const auto& c : cases) {
        script(c.method, "/api/admin/case", c.status, c.raw, static_cast<int>(c.pad));
        const std::string got = c.stats_reply ? call<AdminStats>(c.method, "/api/admin/case")
                                              : call<nlohmann::json>(c.method, "/api/admin/case");
        EXPECT_EQ(got, c.expected) << c.what;
        auto seen = next_request();
        EXPECT_EQ(seen.at("method"), c.method) << c.what;
        EXPECT_EQ(seen.at("bearer_sha256"), test::sha256_hex("tok")) << c.what;
    }
}

TEST_F(AdminRequest, OnlyTheFiveUpperCaseMethodsAreSent) {
    for (const char* method : {"get", "Delete", "HEAD", "OPTIONS", ""}) {
        EXPECT_EQ(call<nlohmann::json>(method, "/api/admin/me"), "!Неподдерживаемый метод");
    }
    expect_nothing_sent();
}

TEST_F(AdminRequest, TransportCodesPassUnchanged) {
    use_bases({base("quorvane.localhost", test::refused_port())});
    const auto got = call<nlohmann::json>("GET", "/api/admin/me");
    EXPECT_TRUE(got.starts_with("!auth_unreachable:https://quorvane.localhost:")) << got;
    if (test::loopback_listens(443)) GTEST_SKIP() << "something listens on loopback port 443";
    use_bases({fmt::format("http://quorvane.localhost:{}", site.port())});
    const auto plain = call<nlohmann::json>("GET", "/api/admin/me");
    // A plain-http base is never trusted with the token; only the built-in bases remain.
    EXPECT_TRUE(plain.starts_with("!auth_unreachable:https://")) << plain;
    EXPECT_EQ(plain.find("http://"), std::string::npos) << plain;
}

}  // namespace
}  // namespace quorvane::admin
