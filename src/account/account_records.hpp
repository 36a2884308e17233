#pragma once
// The requests and replies of the site's account API.
#include <optional>
#include <string>

#include "json/record.hpp"

namespace quorvane::account {

// The registration body: the site checks the fields itself, they go unchanged.
struct RegisterRequest {
    std::string email;
    std::string nickname;
    std::string password;
    std::string password_confirm;
};

// The body of the e-mail requests (a new verification letter, a password reset).
struct EmailRequest {
    std::string email;
};

struct RegisterResult {
    std::string nickname;
    std::string email;
    std::string message;
};

struct AvailabilityResult {
    bool available = false;
};

struct VerificationStatus {
    bool verified = false;
    std::optional<std::string> nickname;
    std::optional<std::string> email_status;
    std::optional<std::string> email_provider;
};

}  // namespace quorvane::account

namespace quorvane::json {

// The site takes this body with its keys in byte order.
template <>
struct RecordTraits<account::RegisterRequest> {
    using R = account::RegisterRequest;
    static constexpr std::string_view name = "RegisterRequest";
    static constexpr auto fields = std::make_tuple(
        field("email", &R::email), field("nickname", &R::nickname), field("password", &R::password),
        field("password_confirm", &R::password_confirm));
};

template <>
struct RecordTraits<account::EmailRequest> {
    using R = account::EmailRequest;
    static constexpr std::string_view name = "EmailRequest";
    static constexpr auto fields = std::make_tuple(field("email", &R::email));
};

template <>
struct RecordTraits<account::RegisterResult> {
    using R = account::RegisterResult;
    static constexpr std::string_view name = "RegisterResult";
    static constexpr auto fields = std::make_tuple(
        field("nickname", &R::nickname), field("email", &R::email), field("message", &R::message));
};

template <>
struct RecordTraits<account::AvailabilityResult> {
    using R = account::AvailabilityResult;
    static constexpr std::string_view name = "AvailabilityResult";
    static constexpr auto fields = std::make_tuple(field("available", &R::available));
};

template <>
struct RecordTraits<account::VerificationStatus> {
    using R = account::VerificationStatus;
    static constexpr std::string_view name = "VerificationStatus";
    static constexpr auto fields = std::make_tuple(
        field("verified", &R::verified), field("nickname", &R::nickname),
        field("email_status", &R::email_status), field("email_provider", &R::email_provider));
};

}  // namespace quorvane::json
