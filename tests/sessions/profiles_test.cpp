// The profile list and the profile choice against the stand-in LaunchServer.
#include "gravit/profile/profile_commands.hpp"
#include "session_fixture.hpp"

namespace quorvane::test {
namespace {

using nlohmann::json;

runtime::Task<std::vector<std::string>> kept_uuids(std::shared_ptr<gravit::GravitLock> lock) {
    auto client = co_await lock->lock();
    std::vector<std::string> out;
    for (const auto& p : client->profiles) out.push_back(p.uuid);
    co_return out;
}

runtime::Task<quorvane::LsResult<void>> choose(std::shared_ptr<gravit::GravitLock> lock,
                                             std::string uuid) {
    auto client = co_await lock->lock();
    co_return co_await gravit::set_profile(*client, std::move(uuid));
}

const json two_profiles = json::parse(
    R"([{"uuid":"a","title":"Alpha","dir":"alpha","version":{"name":"1.20.1"}},)"
    R"({"uuid":"b","title":"Beta","servers":[{"host":"h","port":1}]}])");

TEST_F(SessionTest, ProfileListAndChoice) {
    peer.control({{"profiles", two_profiles}});
    auto lock = make_lock();
    sign_in_demo(lock);
    auto listed = run(rt, gravit::gravit_get_profiles(lock));
    ASSERT_TRUE(listed) << listed.error();
    const std::string text = json_text(*listed);
    EXPECT_TRUE(text.starts_with(R"([{"uuid":"a","title":"Alpha","version":"1.20.1","dirName":"alpha",)"))
        << text;
    EXPECT_NE(text.find(R"("servers":[{"name":"","serverAddress":"h","serverPort":1}])"),
              std::string::npos);
    EXPECT_EQ(run(rt, kept_uuids(lock)), (std::vector<std::string>{"a", "b"}));

    // The choice names the profile by uuid and, for stock servers, by title.
    ASSERT_TRUE(run(rt, choose(lock, "b")));
    auto frame = next_frame("setProfile");
    EXPECT_EQ(frame.at("uuid"), "b");
    EXPECT_EQ(frame.at("client"), "Beta");
    // A uuid the list lacks is still sent; the server decides.
    peer.control({{"on", "setProfile"}, {"times", 1}, {"error", "Profile not found"}});
    auto refused = run(rt, choose(lock, "zzz"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "WebSocket: Profile not found");
    EXPECT_FALSE(next_frame("setProfile").contains("client"));
}

TEST_F(SessionTest, ProfileRepliesThatDoNotRead) {
    struct Case {
        const char* name;
        json reply;
        const char* error;  // nullptr: the list reads
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"one bad element", {{"profiles", json::parse(R"([{"uuid":"c"},{"uuid":"d","title":"D"}])")}},
         nullptr, {"d"}},
        {"no element reads", {{"profiles", json::parse(R"([{"uuid":"c"}])")}},
         "WebSocket: Не удалось разобрать список профилей: missing field `title`", {"d"}},
        {"no member", json::object(),
         "WebSocket: Ответ profiles без поля profiles — проверьте LaunchServer", {"d"}},
        {"null member", {{"profiles", nullptr}},
         "WebSocket: Не удалось разобрать список профилей: invalid type: null, expected a sequence",
         {"d"}},
        {"empty", {{"profiles", json::array()}}, nullptr, {}},
    };
    auto lock = make_lock();
    sign_in_demo(lock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.control({{"on", "profiles"}, {"times", 1}, {"reply", c.reply}});
        auto listed = run(rt, gravit::gravit_get_profiles(lock));
        if (c.error) {
            ASSERT_FALSE(listed);
            EXPECT_EQ(listed.error(), c.error);
        } else {
            ASSERT_TRUE(listed) << listed.error();
        }
        EXPECT_EQ(run(rt, kept_uuids(lock)), c.kept);
    }
}

TEST_F(SessionTest, ProfilesNeedASignedInPlayer) {
    auto listed = run(rt, gravit::gravit_get_profiles(make_lock()));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), "Auth: Не авторизован");
}

}  // namespace
}  // namespace quorvane::test
