// The command table and the typed argument layer, driven through dispatch_command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <set>
#include <stdexcept>

#include "config/launcher_config.hpp"
#include "discord/presence.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "lib/startup.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::lib {
namespace {

class RecordingApp final : public AppHandle {
public:
    void emit(Event, std::string) override {}
    void post_to_main(std::function<void()> fn) override { fn(); }
    void open_devtools() override {
        if (devtools_fail) throw std::runtime_error("no inspector");
        ++devtools;
    }
    void exit(int) override {}
    int devtools = 0;
    bool devtools_fail = false;
};

// The presence logs from its creation on, so the data directory is chosen first.
std::shared_ptr<discord::DiscordPresence> presence_in(const test::TempDir& dir) {
    ::setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    return discord::create_discord_presence(std::nullopt);
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("LOCALAPPDATA", dir.path().c_str(), 1); }

    // Dispatches one call and waits for its one reply; empty for an unknown name.
    std::optional<CommandReply> call(const std::string& name, const std::string& args = "{}") {
        auto parsed = parse_command_args(args);
        EXPECT_TRUE(parsed) << args;
        auto promise = std::make_shared<std::promise<CommandReply>>();
        auto replies = std::make_shared<int>(0);
        auto future = promise->get_future();
        const bool known = dispatch_command(
            env, CommandCall{name, std::move(*parsed), [promise, replies](CommandReply r) {
                                 if ((*replies)++ == 0) promise->set_value(std::move(r));
                             }});
        if (!known) return std::nullopt;
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    test::TempDir dir;
    RecordingApp app;
    runtime::Runtime rt{2};
    // The state as the start-up builds it: the deploy and repair bodies run for real.
    CommandEnv env{app, build_app_state(rt), presence_in(dir), rt};
};

TEST(CommandTable, HoldsTheFiftyEightNamesWithTheirRunModes) {
    const std::set<std::string_view> at_once = {
        "get_ram_gb", "set_ram_gb", "get_memory_limits", "get_locale", "set_locale",
        "get_quick_join", "set_quick_join", "get_onboarding_done", "set_onboarding_done",
        "get_install_dir", "get_game_server_info", "open_devtools", "keybinds_get", "keybinds_set",
        "profile_set_avatar", "profile_get_avatar_data", "profile_get_avatar_path",
        "profile_remove_avatar", "get_app_version", "get_game_log_tail", "discord_set_presence",
        "discord_clear_presence"};
    const std::set<std::string_view> tasks = {
        "gravit_deploy", "gravit_repair", "gravit_get_server_status", "gravit_is_game_running",
        "gravit_login", "gravit_restore_session", "gravit_get_session",
        "gravit_import_legacy_session", "gravit_logout", "gravit_get_profiles",
        "gravit_get_auth_methods", "network_diagnostics", "ensure_launcher_updated",
        "check_launcher_update", "get_launcher_fingerprint", "gravit_report_device",
        "gravit_get_news", "account_register", "account_check_nickname", "account_check_email",
        "account_verification_status", "account_resend_verification", "account_forgot_password",
        "admin_get_me", "admin_get_stats", "admin_list_users", "admin_update_user",
        "admin_delete_user", "admin_revoke_user_sessions", "admin_list_user_devices",
        "admin_list_sessions", "admin_revoke_session", "admin_list_news", "admin_create_news",
        "admin_update_news", "admin_delete_news"};
    ASSERT_EQ(at_once.size(), 22u);
    ASSERT_EQ(tasks.size(), 36u);
    const auto table = command_table();
    ASSERT_EQ(table.size(), 58u);
    std::set<std::string_view> seen;
    for (const auto& entry : table) {
        EXPECT_TRUE(seen.insert(entry.name).second) << "twice: " << entry.name;
        const bool quick = at_once.contains(entry.name);
        EXPECT_TRUE(quick || tasks.contains(entry.name)) << "unexpected: " << entry.name;
        EXPECT_EQ(entry.mode, quick ? RunMode::AtOnce : RunMode::Task) << entry.name;
    }
}

TEST_F(DispatchTest, NamesMatchExactly) {
    for (const char* name : {"Get_locale", "get_locale ", " get_locale", "get_memory_limit",
                             "GET_APP_VERSION", "get_app_version\n", ""}) {
        EXPECT_FALSE(call(name)) << '"' << name << '"';
    }
    EXPECT_TRUE(call("get_memory_limits"));
    EXPECT_EQ(unknown_command_text("Get_locale"), "command Get_locale not found");
}

TEST_F(DispatchTest, AnswersVersionAndLimitsWhateverArgumentsCome) {
    for (const char* args : {"{}", R"({"x":1})", "null", "[1,2]"}) {
        auto version = call("get_app_version", args);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->kind, CommandReply::Kind::Ok);
        EXPECT_EQ(version->body, "\"0.1.113\"");
        auto limits = call("get_memory_limits", args);
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->kind, CommandReply::Kind::Ok);
        EXPECT_NE(limits->body.find("\"total_gb\":"), std::string::npos) << limits->body;
    }
}

TEST_F(DispatchTest, UnsignedArgumentsAreTakenExactly) {
    struct Case {
        const char* args;
        const char* complaint;
    };
    const Case refused[] = {
        {R"({"ramGb":4.5})", "invalid type: floating point `4.5`, expected u32"},
        {R"({"ramGb":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"ramGb":"8"})", "invalid type: string \"8\", expected u32"},
        {R"({"ramGb":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"ramGb":null})", "invalid type: null, expected u32"},
        {R"({"ramGb":true})", "invalid type: boolean `true`, expected u32"},
        {R"({})", "command set_ram_gb missing required key ramGb"},
    };
    for (const auto& c : refused) {
        auto r = call("set_ram_gb", c.args);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, CommandReply::Kind::Refused) << c.args;
        EXPECT_EQ(r->body, std::string("invalid args `ramGb` for command `set_ram_gb`: ") + c.complaint);
    }
    // Nothing reached the configuration file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Project Quorvane" / "config.json"));

    auto zero = call("set_ram_gb", R"({"ramGb":0,"extra":"ignored"})");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->kind, CommandReply::Kind::Ok) << zero->body;
    EXPECT_EQ(zero->body, "null");
    auto read_back = call("get_ram_gb");
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->body, "2");  // clamped to the lower bound
}

TEST_F(DispatchTest, BooleansAndSignedIdsAreTakenExactly) {
    auto text_bool = call("set_quick_join", R"({"enabled":"true"})");
    ASSERT_TRUE(text_bool);
    EXPECT_EQ(text_bool->kind, CommandReply::Kind::Refused);
    EXPECT_EQ(text_bool->body,
              "invalid args `enabled` for command `set_quick_join`: invalid type: string \"true\", "
              "expected a boolean");
    auto real_bool = call("set_quick_join", R"({"enabled":true})");
    ASSERT_TRUE(real_bool);
    EXPECT_EQ(real_bool->kind, CommandReply::Kind::Ok) << real_bool->body;

    // The task takes its arguments itself, after the call was accepted.
    for (const char* id : {R"("5")", "5.0"}) {
        auto r = call("admin_delete_user", std::string(R"({"accessToken":"t","id":)") + id + "}");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, CommandReply::Kind::Refused) << id;
        EXPECT_TRUE(r->body.starts_with("invalid args `id` for command `admin_delete_user`: ")) << r->body;
    }
    auto whole = call("admin_delete_user", R"({"accessToken":"t","id":5})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->kind, CommandReply::Kind::Error);  // the body ran
}

TEST_F(DispatchTest, OptionalArgumentsMayBeMissingOrNull) {
    for (const char* args : {R"({"kind":"in_game","details":null})", R"({"kind":"in_game"})"}) {
        auto r = call("discord_set_presence", args);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, CommandReply::Kind::Ok) << args << r->body;
    }
    EXPECT_EQ(env.presence->snapshot().kind, discord::PresenceKind::InGame);
    auto bad_kind = call("discord_set_presence", R"({"kind":"In_game"})");
    ASSERT_TRUE(bad_kind);
    EXPECT_EQ(bad_kind->kind, CommandReply::Kind::Error);
    EXPECT_EQ(bad_kind->body, "unknown presence kind: In_game");

    auto empty = call("gravit_deploy", "{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, CommandReply::Kind::Error);  // accepted; the body answered
    auto nulls = call("gravit_deploy", R"({"profileUuid":null,"ramMb":null,"skipDiskCheck":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->kind, CommandReply::Kind::Error);
    auto text_mb = call("gravit_deploy", R"({"ramMb":"4096"})");
    ASSERT_TRUE(text_mb);
    EXPECT_EQ(text_mb->kind, CommandReply::Kind::Refused);
    EXPECT_EQ(text_mb->body,
              "invalid args `ramMb` for command `gravit_deploy`: invalid type: string \"4096\", "
              "expected u32");
}

TEST_F(DispatchTest, MapsAndSessionsAreTakenWhole) {
    auto number_value = call("keybinds_set", R"({"binds":{"key.jump":"key.keyboard.space","key.x":5}})");
    ASSERT_TRUE(number_value);
    EXPECT_EQ(number_value->kind, CommandReply::Kind::Refused);
    auto missing_field = call("gravit_import_legacy_session", R"({"session":{"username":"a"}})");
    ASSERT_TRUE(missing_field);
    EXPECT_EQ(missing_field->kind, CommandReply::Kind::Refused);
    EXPECT_NE(missing_field->body.find("missing field `uuid`"), std::string::npos) << missing_field->body;
}

TEST_F(DispatchTest, DeveloperToolsGoThroughTheWindow) {
    auto r = call("open_devtools", R"({"anything":1})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "null");
    EXPECT_EQ(app.devtools, 1);
}

TEST_F(DispatchTest, ABodyThatThrowsIsAnsweredNotPassedToTheCaller) {
    // On the main thread the caller is a GTK signal handler, which an exception would abort.
    app.devtools_fail = true;
    std::optional<CommandReply> r;
    EXPECT_NO_THROW(r = call("open_devtools"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, CommandReply::Kind::Error);
    EXPECT_EQ(r->body, "no inspector");
    // The next call runs as usual.
    app.devtools_fail = false;
    ASSERT_TRUE(call("open_devtools"));
    EXPECT_EQ(app.devtools, 1);
}

TEST(CommandArgs, ParsingIsStrict) {
    EXPECT_TRUE(parse_command_args(R"({"a":1})"));
    EXPECT_FALSE(parse_command_args("{"));
    EXPECT_FALSE(parse_command_args("{} x"));
}

TEST_F(DispatchTest, AKeyGivenTwiceHoldsItsLastValue) {
    const std::string twice = R"({"ramGb": 7, "ramGb": 2})";
    auto args = parse_command_args(twice);
    ASSERT_TRUE(args) << args.error();
    EXPECT_EQ(*args, nlohmann::json::parse(R"({"ramGb": 2})"));
    EXPECT_TRUE(call("set_ram_gb", twice)->is_ok());
    EXPECT_EQ(call("get_ram_gb")->body, "2");
}

}  // namespace
}  // namespace quorvane::lib
