#pragma once
// The account screens' commands: registration, the availability checks, the verification
// status, the resending of the verification e-mail and password recovery.
#include <optional>
#include <string>
#include <string_view>

#include "account/account_client.hpp"
#include "account/account_records.hpp"

namespace quorvane::account {

inline constexpr std::string_view nickname_or_email_required_text = "nickname_or_email_required";

template <class T>
using AccountResult = runtime::Task<Result<T, std::string>>;

// Request paths: the nickname trimmed; the e-mail trimmed and lower-cased; the verification
// status query from the values as given, none when neither is present.
std::string check_nickname_path(std::string_view nickname);
std::string check_email_path(std::string_view email);
std::optional<std::string> verification_status_path(const std::optional<std::string>& nickname,
                                                    const std::optional<std::string>& email);

AccountResult<RegisterResult> account_register(AccountLink link, std::string nickname,
                                               std::string email, std::string password,
                                               std::string password_confirm);
AccountResult<AvailabilityResult> account_check_nickname(AccountLink link, std::string nickname);
AccountResult<AvailabilityResult> account_check_email(AccountLink link, std::string email);
AccountResult<VerificationStatus> account_verification_status(AccountLink link,
                                                              std::optional<std::string> nickname,
                                                              std::optional<std::string> email);
AccountResult<Ok> account_resend_verification(AccountLink link, std::string email);
AccountResult<Ok> account_forgot_password(AccountLink link, std::string email);

}  // namespace quorvane::account
