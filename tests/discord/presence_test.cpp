// The rich presence against the Discord stand-in: the id it announces, the three activity forms
// and their fallbacks, the log lines, a client that is missing, silent, oversized or not ours.
#include <sys/stat.h>
#include <unistd.h>

#include "discord/activity.hpp"
#include "discord_fixture.hpp"

namespace quorvane::test {
namespace {

using discord::PresenceKind;

TEST_F(DiscordTest, ApplicationIdSources) {
    struct Case {
        const char* env;  // nullptr: unset
        std::optional<std::string> configured;
        std::string chosen;
    };
    const std::string built_in(build::discord_app_id);
    const Case cases[] = {
        {" 123 ", std::nullopt, "123"},          {"12a", std::string("456"), "456"},
        {"12a", std::nullopt, built_in},         {nullptr, std::string(" 77\t"), "77"},
        {nullptr, std::string("   "), built_in}, {"", std::string("7x"), built_in},
        {"987", std::string("123"), "987"},
    };
    for (const auto& c : cases) {
        if (c.env)
            ::setenv("QUORVANE_DISCORD_CLIENT_ID", c.env, 1);
        else
            ::unsetenv("QUORVANE_DISCORD_CLIENT_ID");
        auto presence = discord::create_discord_presence(c.configured);
        EXPECT_EQ(presence->snapshot().client_id, c.chosen) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(log_lines().back(), "init client_id=" + c.chosen);
    }
}

TEST_F(DiscordTest, KindTextsAndActivityForms) {
    struct Case {
        PresenceKind kind;
        std::string stored;
        std::string details;
        std::string state;
    };
    const Case cases[] = {
        {PresenceKind::Idle, "Steve", "Project Quorvane", "В лаунчере"},
        {PresenceKind::InLauncher, "", "Готов к бою", "В лаунчере"},
        {PresenceKind::InLauncher, "Steve", "Steve", "В лаунчере"},
        {PresenceKind::InLauncher, " ", " ", "В лаунчере"},
        {PresenceKind::Launching, "Steve", "Синхронизация", "Запуск клиента…"},
        {PresenceKind::InGame, "", "Project Quorvane", "В игре"},
        {PresenceKind::InGame, "Steve", "Steve", "В игре"},
    };
    for (const auto& c : cases) {
        auto texts = discord::kind_texts(c.kind, c.stored);
        EXPECT_EQ(texts.details, c.details);
        EXPECT_EQ(texts.state, c.state);
    }
    const std::string site = fmt::format("https://{}", build::site_host);
    auto full = json::to_json_value(discord::build_activity(
        PresenceKind::InGame, "Steve", 1700000000, discord::ActivityForm::Full));
    EXPECT_EQ(full, nlohmann::json::parse(fmt::format(
                        R"({{"name":"Project Quorvane","details":"Steve","state":"В игре",
                            "timestamps":{{"start":1700000000}},"type":0,
                            "assets":{{"large_image":"{0}/logo.png","large_text":"Project Quorvane"}},
                            "buttons":[{{"label":"Сайт","url":"{0}"}},
                                       {{"label":"Discord","url":"{1}"}}]}})",
                        site, build::discord_invite_url)));
    auto no_buttons = json::to_json_value(discord::build_activity(
        PresenceKind::InGame, "Steve", 1, discord::ActivityForm::NoButtons));
    EXPECT_FALSE(no_buttons.contains("buttons"));
    EXPECT_TRUE(no_buttons.contains("assets"));
    auto bare = json::to_json_value(
        discord::build_activity(PresenceKind::InGame, "Steve", 1, discord::ActivityForm::Bare));
    EXPECT_FALSE(bare.contains("buttons"));
    EXPECT_FALSE(bare.contains("assets"));
}

TEST_F(DiscordTest, KindCounterAndPid) {
    auto p = make_presence();
    const auto first = p->snapshot().started_at;
    discord::set_presence_kind(*p, PresenceKind::InGame, std::string("Steve"), 4242u);
    discord::set_presence_kind(*p, PresenceKind::InGame, std::nullopt, std::nullopt);
    EXPECT_EQ(p->snapshot().pid, 4242u);
    EXPECT_EQ(p->snapshot().details, "Steve");
    EXPECT_GE(p->snapshot().started_at, first);
    EXPECT_TRUE(discord::discord_set_presence(*p, "in_game", std::nullopt));
    EXPECT_EQ(p->snapshot().pid, 4242u);
    auto refused = discord::discord_set_presence(*p, "In_Game", std::string("x"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "unknown presence kind: In_Game");
    EXPECT_EQ(p->snapshot().details, "Steve");
    discord::set_presence_kind(*p, PresenceKind::InLauncher, std::string(""), std::nullopt);
    EXPECT_EQ(p->snapshot().pid, own_pid());
    EXPECT_EQ(p->snapshot().details, "");
    p->wait_until_sent();
}

TEST_F(DiscordTest, SameKindKeepsTheCounter) {
    auto p = make_presence();
    discord::set_presence_kind(*p, PresenceKind::InLauncher, std::nullopt, std::nullopt);
    const auto started = p->snapshot().started_at;
    ::sleep(1);
    discord::set_presence_kind(*p, PresenceKind::InLauncher, std::string("Steve"), std::nullopt);
    EXPECT_EQ(p->snapshot().started_at, started);
    discord::set_presence_kind(*p, PresenceKind::Launching, std::nullopt, std::nullopt);
    EXPECT_GT(p->snapshot().started_at, started);
    p->wait_until_sent();
}

// What each behaviour of the Discord client leaves in the log and on the wire.
TEST_F(DiscordTest, FallbacksAgainstTheStandIn) {
    struct Case {
        std::string mode;
        std::vector<std::string> lines;  // after "connected"
        std::vector<std::string> forms;  // "full", "no-buttons", "bare" as sent
        bool closed;                     // a close frame followed
    };
    const std::string ok =
        fmt::format("set ok kind=InLauncher pid={} details=Готов к бою", own_pid());
    const Case cases[] = {
        {"normal", {ok}, {"full"}, false},
        {"no_buttons",
         {"set full failed: discord ERROR: stand-in refuses (no_buttons)", ok},
         {"full", "no-buttons"},
         false},
        {"refuse",
         {"set full failed: discord ERROR: stand-in refuses (refuse)",
          "set no-buttons failed: discord ERROR: stand-in refuses (refuse)",
          "set failed: discord ERROR: stand-in refuses (refuse)"},
         {"full", "no-buttons", "bare"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DiscordStandIn discord(socket(), c.mode);
        auto p = make_presence();
        const auto before = log_lines().size();
        discord::set_presence_kind(*p, PresenceKind::InLauncher, std::nullopt, std::nullopt);
        p->wait_until_sent();
        std::vector<std::string> expected{"connected"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(log_lines(before), expected);

        auto hello = discord.next("frame");
        EXPECT_EQ(hello["op"], 0);
        EXPECT_EQ(hello["payload"], nlohmann::json::parse(R"({"v":1,"client_id":"123"})"));
        for (const auto& form : c.forms) {
            auto f = discord.next("frame");
            EXPECT_EQ(f["op"], 1);
            const auto& cmd = f["payload"];
            EXPECT_EQ(cmd["cmd"], "SET_ACTIVITY");
            EXPECT_EQ(cmd["args"]["pid"], own_pid());
            EXPECT_EQ(cmd["nonce"].get<std::string>().size(), 36u);
            const auto& a = cmd["args"]["activity"];
            EXPECT_EQ(a["details"], "Готов к бою");
            EXPECT_EQ(a["state"], "В лаунчере");
            EXPECT_EQ(a.contains("buttons"), form == "full") << form;
            EXPECT_EQ(a.contains("assets"), form != "bare") << form;
        }
        if (c.closed) {
            auto close = discord.next("frame");
            EXPECT_EQ(close["op"], 2);
            EXPECT_EQ(close["payload"], nlohmann::json::object());
            // The next push connects anew.
            discord.set_mode("normal");
            discord::refresh_presence(*p);
            p->wait_until_sent();
            auto after = log_lines();
            ASSERT_GE(after.size(), 2u);
            EXPECT_EQ(after[after.size() - 2], "connected");
            EXPECT_EQ(after.back(), ok);
        }
    }
}

TEST_F(DiscordTest, MissingClientThenStarted) {
    auto p = make_presence();
    auto before = log_lines().size();
    discord::set_presence_kind(*p, PresenceKind::InLauncher, std::string("Steve"), std::nullopt);
    p->wait_until_sent();
    auto lines = log_lines(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("connect failed: ")) << lines[0];
    discord::refresh_presence(*p);
    p->wait_until_sent();
    EXPECT_EQ(log_lines(before).size(), 2u);

    DiscordStandIn discord(socket());
    before = log_lines().size();
    discord::refresh_presence(*p);
    p->wait_until_sent();
    EXPECT_EQ(
        log_lines(before),
        (std::vector<std::string>{
            "connected", fmt::format("set ok kind=InLauncher pid={} details=Steve", own_pid())}));
}

TEST_F(DiscordTest, SilentClientFailsTheConnectInTime) {
    DiscordStandIn discord(socket(), "silent");
    auto p = make_presence();
    const auto before = log_lines().size();
    discord::refresh_presence(*p);
    p->wait_until_sent();
    EXPECT_EQ(log_lines(before), std::vector<std::string>{"connect failed: timed out"});
    EXPECT_EQ(discord.next("frame")["op"], 0);
}

// A reply announcing 4 GiB is refused from its header; the send still counts, and the stream,
// now out of step, is dropped so the next push starts afresh.
TEST_F(DiscordTest, OversizedReplyFrame) {
    DiscordStandIn discord(socket(), "oversized");
    auto p = make_presence();
    const auto before = log_lines().size();
    discord::set_presence_kind(*p, PresenceKind::InGame, std::string("Steve"), 77u);
    p->wait_until_sent();
    EXPECT_EQ(
        log_lines(before),
        (std::vector<std::string>{
            "connected", "recv after set: frame of 4294967295 bytes is over the 1048576-byte limit",
            "set ok kind=InGame pid=77 details=Steve"}));
    EXPECT_TRUE(discord.any("closed", 5s));
    discord.set_mode("normal");
    discord::refresh_presence(*p);
    p->wait_until_sent();
    auto lines = log_lines();
    EXPECT_EQ(lines[lines.size() - 2], "connected");
}

TEST_F(DiscordTest, ClearThenRefreshShowsIdleWithTheOldCounter) {
    DiscordStandIn discord(socket());
    auto p = make_presence();
    discord::set_presence_kind(*p, PresenceKind::InGame, std::string("Steve"), 4242u);
    p->wait_until_sent();
    const auto started = p->snapshot().started_at;
    (void)discord.frames(2);  // handshake, activity

    auto before = log_lines().size();
    discord::discord_clear_presence(*p);
    p->wait_until_sent();
    EXPECT_EQ(log_lines(before), std::vector<std::string>{"cleared"});
    auto clear = discord.next("frame");
    EXPECT_EQ(clear["payload"]["args"],
              nlohmann::json({{"pid", own_pid()}, {"activity", nullptr}}));
    EXPECT_EQ(discord.next("frame")["op"], 2);
    EXPECT_EQ(p->snapshot().kind, PresenceKind::Idle);
    EXPECT_EQ(p->snapshot().details, "");
    EXPECT_EQ(p->snapshot().pid, own_pid());

    // A clear without a connection sends and logs nothing.
    before = log_lines().size();
    discord::discord_clear_presence(*p);
    p->wait_until_sent();
    EXPECT_EQ(log_lines(before).size(), 0u);

    discord::refresh_presence(*p);
    p->wait_until_sent();
    (void)discord.next("frame");  // handshake
    const auto a = discord.next("frame")["payload"]["args"]["activity"];
    EXPECT_EQ(a["details"], "Project Quorvane");
    EXPECT_EQ(a["state"], "В лаунчере");
    EXPECT_EQ(a["timestamps"]["start"], started);
}

// A socket in the runtime folder that belongs to another user is passed over.
TEST_F(DiscordTest, SocketOfAnotherUserIsSkipped) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the socket to another user";
    DiscordStandIn discord(socket());
    ASSERT_EQ(::chown(socket().c_str(), 65534, 65534), 0);
    auto p = make_presence();
    const auto before = log_lines().size();
    discord::refresh_presence(*p);
    p->wait_until_sent();
    auto lines = log_lines(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              fmt::format("connect failed: {}: owned by another user", socket().string()));
    EXPECT_FALSE(discord.any("connection", 500ms));
}

}  // namespace
}  // namespace quorvane::test
