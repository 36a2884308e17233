// The background renewal: passes on a short period instead of five minutes.
#include <future>

#include "gravit/session/refresh_loop.hpp"
#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

runtime::Task<void> put_session(std::shared_ptr<gravit::GravitLock> lock,
                                quorvane::UserSession session) {
    auto client = co_await lock->lock();
    client->session = std::move(session);
}

TEST_F(SessionTest, LoopAnnouncesARenewedSession) {
    auto lock = make_lock();
    auto signed_in = sign_in_demo(lock);
    signed_in.oauth->valid_until = quorvane::unix_now() + 60;
    run(rt, put_session(lock, signed_in));

    auto announced = std::make_shared<std::promise<quorvane::UserSession>>();
    auto once = std::make_shared<std::once_flag>();
    rt.spawn(gravit::session_refresh_loop(
        lock,
        [announced, once](const quorvane::UserSession& s) {
            std::call_once(*once, [&] { announced->set_value(s); });
        },
        {.period = 50ms}));
    auto future = announced->get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    auto session = future.get();
    EXPECT_EQ(session.accessToken, signed_in.accessToken);
    EXPECT_FALSE(session.oauth->refreshToken);
    EXPECT_GE(quorvane::remaining_validity(*session.oauth), 3590);
    EXPECT_EQ(stored()->oauth->expire, 3600);
}

TEST_F(SessionTest, LoopWithoutADueSessionStaysQuiet) {
    auto lock = make_lock();
    rt.spawn(gravit::session_refresh_loop(lock, nullptr, {.period = 20ms}));
    EXPECT_FALSE(peer.any("connection", 300ms)) << "nobody signed in";
    run(rt, put_session(lock, session_with("t", 3600)));
    EXPECT_FALSE(peer.any("connection", 300ms)) << "a fresh pair is not renewed";
}

}  // namespace
}  // namespace quorvane::test
