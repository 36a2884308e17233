#include "account/account_commands.hpp"

#include <vector>

#include "auth_http/site_reply.hpp"
#include "common/text.hpp"
#include "common/unicode_case.hpp"

namespace quorvane::account {

namespace {

using Json = nlohmann::json;

// A POST whose reply only has to be JSON; the command answers null.
AccountResult<Ok> post_for_success(AccountLink link, std::string path, EmailRequest body) {
    auto reply = co_await account_post_json<Json>(link, std::move(path), std::move(body));
    if (!reply) co_return fail(std::move(reply).error());
    co_return Ok{};
}

}  // namespace

std::string check_nickname_path(std::string_view nickname) {
    return "/api/check-nickname?" + auth_http::query_part("nickname", trim(nickname));
}

std::string check_email_path(std::string_view email) {
    return "/api/check-email?" + auth_http::query_part("email", unicode_lower(trim(email)));
}

std::optional<std::string> verification_status_path(const std::optional<std::string>& nickname,
                                                    const std::optional<std::string>& email) {
    std::vector<std::string> parts;
    if (nickname) parts.push_back(auth_http::query_part("nickname", *nickname));
    if (email) parts.push_back(auth_http::query_part("email", *email));
    if (parts.empty()) return std::nullopt;
    return auth_http::path_with_query("/api/verification-status", parts);
}

AccountResult<RegisterResult> account_register(AccountLink link, std::string nickname,
                                               std::string email, std::string password,
                                               std::string password_confirm) {
    RegisterRequest body{std::move(email), std::move(nickname), std::move(password),
                         std::move(password_confirm)};
    return account_post_json<RegisterResult>(link, "/api/register", std::move(body));
}

AccountResult<AvailabilityResult> account_check_nickname(AccountLink link, std::string nickname) {
    return account_get_json<AvailabilityResult>(link, check_nickname_path(nickname));
}

AccountResult<AvailabilityResult> account_check_email(AccountLink link, std::string email) {
    return account_get_json<AvailabilityResult>(link, check_email_path(email));
}

AccountResult<VerificationStatus> account_verification_status(AccountLink link,
                                                              std::optional<std::string> nickname,
                                                              std::optional<std::string> email) {
    auto path = verification_status_path(nickname, email);
    if (!path) co_return fail(std::string(nickname_or_email_required_text));
    auto reply = co_await account_get_json<VerificationStatus>(link, std::move(*path));
    co_return reply;
}

AccountResult<Ok> account_resend_verification(AccountLink link, std::string email) {
    return post_for_success(link, "/api/resend-verification", EmailRequest{std::move(email)});
}

AccountResult<Ok> account_forgot_password(AccountLink link, std::string email) {
    return post_for_success(link, "/api/forgot-password", EmailRequest{std::move(email)});
}

}  // namespace quorvane::account
