// The account API client: request paths, the reply table against the stand-in site API, and the
// registration and verification flow through the stand-in's store.
#include <gtest/gtest.h>

#include <functional>

#include "account/account_commands.hpp"
#include "common/unicode_case.hpp"
#include "site_peer.hpp"

namespace quorvane::account {
namespace {

using test::SiteStandInTest;
using Json = nlohmann::json;

TEST(AccountPaths, TrimmedLowerCasedAndPercentEncoded) {
    const std::pair<std::string, std::string> nicknames[] = {
        {"  Steve \t", "/api/check-nickname?nickname=Steve"},
        {"a b", "/api/check-nickname?nickname=a%20b"},
        {"   ", "/api/check-nickname?nickname="},
        {"Ж-._~", "/api/check-nickname?nickname=%D0%96-._~"},
        {"\u00a0x+y\u2003", "/api/check-nickname?nickname=x%2By"},
    };
    for (const auto& [given, path] : nicknames)
        EXPECT_EQ(check_nickname_path(given), path) << given;
    const std::pair<std::string, std::string> emails[] = {
        {"  John.Doe+Tag@Example.COM ", "/api/check-email?email=john.doe%2Btag%40example.com"},
        {"ЖЕНЯ@ПОЧТА.РФ",
         "/api/"
         "check-email?email=%D0%B6%D0%B5%D0%BD%D1%8F%40%D0%BF%D0%BE%D1%87%D1%82%D0%B0.%D1%80%D1%"
         "84"},
        // Full mappings: a dotted capital I becomes i and a combining dot; a final sigma.
        {"\u0130", "/api/check-email?email=i%CC%87"},
        {"ΟΔΟΣ@x", "/api/check-email?email=%CE%BF%CE%B4%CE%BF%CF%82%40x"},
    };
    for (const auto& [given, path] : emails) EXPECT_EQ(check_email_path(given), path) << given;

    using Opt = std::optional<std::string>;
    EXPECT_EQ(verification_status_path(Opt{}, Opt{}), std::nullopt);
    EXPECT_EQ(verification_status_path(Opt{""}, Opt{}), "/api/verification-status?nickname=");
    EXPECT_EQ(verification_status_path(Opt{}, Opt{" A B@x "}),
              "/api/verification-status?email=%20A%20B%40x%20");
    EXPECT_EQ(verification_status_path(Opt{"n&m"}, Opt{"e"}),
              "/api/verification-status?nickname=n%26m&email=e");
}

TEST(UnicodeLower, EveryScriptNotOnlyAscii) {
    EXPECT_EQ(unicode_lower("ÀÉÎ ДОМ Straße ǅ"), "àéî дом straße ǆ");
    EXPECT_EQ(unicode_lower(""), "");
}

class Account : public SiteStandInTest {
protected:
    AccountLink link() { return {&rt.blocking_pool(), {}}; }

    template <class T>
    std::string answer(AccountResult<T> task) {
        return outcome(std::move(task));
    }
};

TEST_F(Account, ReplyTable) {
    const std::size_t over_cap = (std::size_t{16} << 20) + 1;
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        int status;
        std::string raw;
        std::function<std::string()> run;
        std::string expected;
        std::size_t pad = 0;
    };
    auto nick = [&] { return answer(account_check_nickname(link(), "steve")); };
    auto mail = [&] { return answer(account_check_email(link(), "a@b.c")); };
    auto status = [&] { return answer(account_verification_status(link(), "n", {})); };
    auto reg = [&] { return answer(account_register(link(), "n", "e", "p", "q")); };
    auto forgot = [&] { return answer(account_forgot_password(link(), "e")); };
    auto resend = [&] { return answer(account_resend_verification(link(), "e")); };
    const Case cases[] = {
        {"extra key", "GET", "/api/check-nickname", 200, R"({"available":true,"hint":"x"})", nick,
         R"(={"available":true})"},
        {"empty object", "GET", "/api/check-nickname", 200, "{}", nick, "!auth_response_invalid"},
        {"string for a boolean", "GET", "/api/check-email", 200, R"({"available":"true"})", mail,
         "!auth_response_invalid"},
        {"duplicate key", "GET", "/api/check-email", 200, R"({"available":true,"available":false})",
         mail, "!auth_response_invalid"},
        {"over the cap", "GET", "/api/check-email", 200, R"({"available":true})", mail,
         "!auth_response_invalid", over_cap},
        {"optional keys absent", "GET", "/api/verification-status", 200, R"({"verified":true})",
         status, R"(={"verified":true,"nickname":null,"email_status":null,"email_provider":null})"},
        {"optional keys given", "GET", "/api/verification-status", 200,
         R"({"verified":false,"email_status":"bounced","nickname":"n","email_provider":null})",
         status,
         R"(={"verified":false,"nickname":"n","email_status":"bounced","email_provider":null})"},
        {"site code unchanged", "POST", "/api/register", 409, R"({"error":"nickname_taken"})", reg,
         "!nickname_taken"},
        {"empty site code", "POST", "/api/register", 400, R"({"error":""})", reg, "!"},
        {"HTML error page", "POST", "/api/register", 502, "<html>Bad gateway</html>", reg,
         "!auth_http_status:502"},
        {"no error key", "POST", "/api/register", 404, R"({"message":"x"})", reg,
         "!auth_http_status:404"},
        {"register reply", "POST", "/api/register", 200,
         R"({"message":"ok","email":"e","nickname":"n","id":5})", reg,
         R"(={"nickname":"n","email":"e","message":"ok"})"},
        {"204 empty", "POST", "/api/forgot-password", 204, "", forgot, "!auth_response_invalid"},
        {"any object", "POST", "/api/forgot-password", 200, R"({"sent":true})", forgot, "=null"},
        {"any JSON", "POST", "/api/resend-verification", 200, "[1,2]", resend, "=null"},
        {"not JSON", "POST", "/api/resend-verification", 200, "sent", resend,
         "!auth_response_invalid"},
        {"rate limited", "POST", "/api/resend-verification", 429,
         R"({"error":"too_many_resend_attempts"})", resend, "!too_many_resend_attempts"},
    };
    for (const auto& c : cases) {
        script(c.method, c.path, c.status, c.raw, static_cast<int>(c.pad));
        EXPECT_EQ(c.run(), c.expected) << c.what;
        auto seen = next_request();
        EXPECT_EQ(seen.at("method"), c.method) << c.what;
        EXPECT_EQ(seen.at("has_authorization"), false) << c.what;
    }
}

TEST_F(Account, RequestsCarryTheValuesAsGiven) {
    script("POST", "/api/register", 200, R"({"nickname":"n","email":"e","message":"m"})");
    EXPECT_EQ(answer(account_register(link(), " Nick ", " Mixed@Case.ORG ", "pass word1", "other")),
              R"(={"nickname":"n","email":"e","message":"m"})");
    auto seen = next_request();
    EXPECT_EQ(seen.at("path"), "/api/register");
    EXPECT_EQ(seen.at("content_type"), "application/json");
    EXPECT_EQ(seen.at("body_keys"), Json({"email", "nickname", "password", "password_confirm"}));
    EXPECT_EQ(seen.at("body"), Json({{"email", " Mixed@Case.ORG "},
                                     {"nickname", " Nick "},
                                     {"password", "sha256:" + test::sha256_hex("pass word1")},
                                     {"password_confirm", "sha256:" + test::sha256_hex("other")}}));

    answer(account_check_email(link(), " Big+Box@Mail.COM "));
    EXPECT_EQ(next_request().at("path"), "/api/check-email?email=big%2Bbox%40mail.com");
    answer(account_verification_status(link(), " Nick ", "A@B"));
    EXPECT_EQ(next_request().at("path"),
              "/api/verification-status?nickname=%20Nick%20&email=A%40B");
    answer(account_forgot_password(link(), " X@Y "));
    seen = next_request();
    EXPECT_EQ(seen.at("path"), "/api/forgot-password");
    EXPECT_EQ(seen.at("body"), Json({{"email", " X@Y "}}));

    // Neither key: no request.
    EXPECT_EQ(answer(account_verification_status(link(), {}, {})), "!nickname_or_email_required");
    expect_nothing_sent();
}

TEST_F(Account, RegistrationThenVerificationThroughTheStore) {
    control(site, {{"record", false}});
    EXPECT_EQ(answer(account_check_nickname(link(), " newbie ")), R"(={"available":true})");
    EXPECT_EQ(answer(account_check_email(link(), "DEMO@quorvane.localhost")),
              R"(={"available":false})");
    EXPECT_EQ(
        answer(account_register(link(), "newbie", "New@Example.org", "secret123", "secret123")),
        R"(={"nickname":"newbie","email":"new@example.org","message":"Письмо с подтверждением отправлено."})");
    EXPECT_EQ(answer(account_register(link(), "NEWBIE", "x@example.org", "secret123", "secret123")),
              "!nickname_taken");
    EXPECT_EQ(answer(account_register(link(), "other", "x@example.org", "secret123", "secret12")),
              "!password_mismatch");
    EXPECT_EQ(
        answer(account_verification_status(link(), "newbie", "new@example.org")),
        R"(={"verified":false,"nickname":"newbie","email_status":"accepted","email_provider":"stand-in-mail"})");
    EXPECT_EQ(answer(account_resend_verification(link(), "new@example.org")), "=null");
    control(site, {{"verify", "newbie"}});
    EXPECT_TRUE(
        answer(account_verification_status(link(), {}, "new@example.org"))
            .starts_with(R"(={"verified":true,"nickname":"newbie","email_status":"delivered")"));
    EXPECT_EQ(answer(account_resend_verification(link(), "new@example.org")), "!already_verified");
    EXPECT_EQ(answer(account_verification_status(link(), "nobody", {})), "!user_not_found");
    EXPECT_EQ(answer(account_forgot_password(link(), "new@example.org")), "=null");
    auto store = dump();
    EXPECT_EQ(store.at("registrations").size(), 1u);
    EXPECT_EQ(store.at("resets").size(), 1u);
}

TEST_F(Account, TransportCodesPassUnchanged) {
    use_bases({base("quorvane.localhost", test::refused_port())});
    const auto got = answer(account_check_nickname(link(), "x"));
    EXPECT_TRUE(got.starts_with("!auth_unreachable:https://quorvane.localhost:")) << got;
}

}  // namespace
}  // namespace quorvane::account
