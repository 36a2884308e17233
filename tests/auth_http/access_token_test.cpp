// Which access token the site API commands use.
#include <gtest/gtest.h>

#include "auth_http/access_token.hpp"
#include "support/site_fixture.hpp"

namespace quorvane::test {
namespace {

using auth_http::SessionSource;
using quorvane::LaunchServerError;
using quorvane::LsResult;
using quorvane::UserSession;

struct FakeSource : SessionSource {
    std::optional<std::string> held;
    LsResult<std::optional<UserSession>> stored = std::optional<UserSession>{};
    LsResult<std::optional<UserSession>> saved = std::optional<UserSession>{};
    int consulted = 0;

    std::filesystem::path data_dir() override {
        ++consulted;
        return "/data";
    }
    runtime::Task<std::optional<std::string>> held_access_token() override {
        ++consulted;
        co_return held;
    }
    LsResult<std::optional<UserSession>> load_session() override {
        ++consulted;
        return stored;
    }
    LsResult<std::optional<UserSession>> load_saved_session(const std::filesystem::path&) override {
        ++consulted;
        return saved;
    }
};

UserSession session_with(std::string token) {
    return UserSession{"steve", "uuid-1", std::move(token), "std", std::nullopt};
}

TEST(ResolveAccessToken, SourcesInOrder) {
    runtime::Runtime rt(1);
    auto resolve = [&](FakeSource& source, std::string given) {
        return run_task(rt, auth_http::resolve_access_token(source, std::move(given)));
    };

    FakeSource untouched;
    untouched.held = "memory";
    EXPECT_EQ(*resolve(untouched, "  page-token \n"), "page-token");
    EXPECT_EQ(untouched.consulted, 0);

    FakeSource memory;
    memory.held = "";  // a held session wins even with an empty token
    memory.stored = std::optional<UserSession>(session_with("stored"));
    EXPECT_EQ(*resolve(memory, "   "), "");

    FakeSource stored;
    stored.stored = std::optional<UserSession>(session_with(" stored "));
    EXPECT_EQ(*resolve(stored, ""), " stored ");

    FakeSource legacy;
    legacy.stored = quorvane::LsResult<std::optional<UserSession>>(
        fail(LaunchServerError::io("store locked")));
    legacy.saved = std::optional<UserSession>(session_with("legacy"));
    EXPECT_EQ(*resolve(legacy, ""), "legacy");

    FakeSource nothing;
    nothing.saved = quorvane::LsResult<std::optional<UserSession>>(
        fail(LaunchServerError::json("bad file")));
    auto none = resolve(nothing, "");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "Сессия истекла. Войдите снова.");
}

}  // namespace
}  // namespace quorvane::test
