// Reading and writing client profiles, the profile list and the list helpers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gravit/profile/client_profile.hpp"
#include "gravit/profile/profile_list.hpp"

namespace quorvane::gravit {
namespace {

using nlohmann::json;

constexpr std::string_view minimal_written =
    R"({"uuid":"u","title":"T","version":"","dirName":"","assetDir":"","javaVersion":"",)"
    R"("recommendJavaVersion":0,"minJavaVersion":0,"update":[],"updateVerify":[],)"
    R"("updateExclusions":[],"server":null,"servers":[],"mainClass":"","classPath":[],)"
    R"("jvmArgs":[],"clientArgs":[],"assetIndex":"","moduleConf":null})";

TEST(ClientProfile, MinimalObjectReadsWithDefaultsAndWritesAllKeys) {
    auto p = client_profile_from_value(json::parse(R"({"uuid":"u","title":"T"})"));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->recommendJavaVersion, 0);
    EXPECT_FALSE(p->server);
    EXPECT_FALSE(p->moduleConf);
    EXPECT_EQ(client_profile_to_json(*p), minimal_written);
}

struct ReadCase {
    const char* name;
    const char* value;
    // Expected error text, or nullptr for success checked by `check`.
    const char* error;
    void (*check)(const ClientProfile&) = nullptr;
};

TEST(ClientProfile, ReadingFromAParsedValue) {
    const ReadCase cases[] = {
        {"neither key", R"({})", "missing field `uuid`"},
        {"no title", R"({"uuid":"u"})", "missing field `title`"},
        {"dir alias", R"({"uuid":"u","title":"T","dir":"d"})", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.dirName, "d"); }},
        {"updateDir alias", R"({"uuid":"u","title":"T","updateDir":"d"})", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.dirName, "d"); }},
        {"dir with dirName", R"({"uuid":"u","title":"T","dir":"d","dirName":"d"})",
         "duplicate field `dirName`"},
        {"host and port", R"({"uuid":"u","title":"T","servers":[{"host":"h","port":25565}]})",
         nullptr,
         [](const ClientProfile& p) {
             ASSERT_EQ(p.servers.size(), 1u);
             EXPECT_EQ(p.servers[0].name, "");
             EXPECT_EQ(p.servers[0].serverAddress, "h");
             EXPECT_EQ(p.servers[0].serverPort, 25565);
         }},
        {"host with serverAddress",
         R"({"uuid":"u","title":"T","server":{"host":"h","serverAddress":"h"}})",
         "duplicate field `serverAddress`"},
        {"server null", R"({"uuid":"u","title":"T","server":null})", nullptr,
         [](const ClientProfile& p) { EXPECT_FALSE(p.server); }},
        {"servers null", R"({"uuid":"u","title":"T","servers":null})",
         "invalid type: null, expected a sequence"},
        {"version null", R"({"uuid":"u","title":"T","version":null})",
         "invalid type: null, expected a string"},
        {"version object", R"({"uuid":"u","title":"T","version":{"name":"1.20.1","x":[1]}})",
         nullptr, [](const ClientProfile& p) { EXPECT_EQ(p.version, "1.20.1"); }},
        {"version object without name", R"({"uuid":"u","title":"T","version":{"id":7}})",
         "missing field `name`"},
        {"java 65535", R"({"uuid":"u","title":"T","recommendJavaVersion":65535})", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.recommendJavaVersion, 65535); }},
        {"java 65536", R"({"uuid":"u","title":"T","recommendJavaVersion":65536})",
         "invalid value: integer `65536`, expected u16"},
        {"java -1", R"({"uuid":"u","title":"T","minJavaVersion":-1})",
         "invalid value: integer `-1`, expected u16"},
        {"java 17.0", R"({"uuid":"u","title":"T","minJavaVersion":17.0})",
         "invalid type: floating point `17.0`, expected u16"},
        {"java string", R"({"uuid":"u","title":"T","minJavaVersion":"17"})",
         "invalid type: string \"17\", expected u16"},
        {"unknown nested keys", R"({"uuid":"u","x":{"y":[{"z":[[]]}]},"title":"T"})", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.title, "T"); }},
        {"positional pair", R"(["u","T"])", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.uuid + p.title, "uT"); }},
        {"positional one", R"(["u"])",
         "invalid length 1, expected struct ClientProfile with 19 elements"},
        {"positional empty", R"([])",
         "invalid length 0, expected struct ClientProfile with 19 elements"},
        {"positional 20", R"(["u","T","","","","",0,0,[],[],[],null,[],"",[],[],[],"",null,1])",
         "invalid length 20, expected fewer elements in array"},
        // Nested records in their positional form know their length the same way.
        {"server of 4", R"({"uuid":"u","title":"T","server":["n","h",1,2]})",
         "invalid length 4, expected fewer elements in array"},
        {"servers entry of 5",
         R"({"uuid":"u","title":"T","servers":[["n","h",1],["n","h",1,"x",0]]})",
         "invalid length 5, expected fewer elements in array"},
        {"moduleConf of 6", R"({"uuid":"u","title":"T","moduleConf":[true,[],[],{},{},null]})",
         "invalid length 6, expected fewer elements in array"},
        {"positional with a server of 4", R"(["u","T","","","","",0,0,[],[],[],["n","h",1,null]])",
         "invalid length 4, expected fewer elements in array"},
        {"servers entry of 3", R"({"uuid":"u","title":"T","servers":[["n","h",1]]})", nullptr,
         [](const ClientProfile& p) { EXPECT_EQ(p.servers.at(0).serverPort, 1); }},
        {"string element", R"("u")", "invalid type: string \"u\", expected struct ClientProfile"},
        {"opens number", R"({"uuid":"u","title":"T","moduleConf":{"opens":{"a":1}}})",
         "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = client_profile_from_value(json::parse(c.value));
        if (c.error) {
            ASSERT_FALSE(p);
            EXPECT_EQ(p.error(), c.error);
        } else {
            ASSERT_TRUE(p) << p.error();
            c.check(*p);
        }
    }
}

TEST(ClientProfile, ReadingFromText) {
    EXPECT_TRUE(client_profile_from_text(" {\"uuid\":\"u\",\"title\":\"T\"} \r\n\t"));
    // A key repeated in the text fails even with the same value; parsed first, the last wins.
    const std::string twice = R"({"uuid":"u","title":"T","title":"T"})";
    EXPECT_FALSE(client_profile_from_text(twice));
    EXPECT_TRUE(client_profile_from_value(json::parse(twice)));
    EXPECT_FALSE(client_profile_from_text(R"({"uuid":"u","title":"T"} {})"));
    // Read from text, the extra element is where reading stops.
    auto long_server =
        client_profile_from_text(R"({"uuid":"u","title":"T","server":["n","h",1,2]})");
    ASSERT_FALSE(long_server);
    EXPECT_EQ(long_server.error(), "trailing characters");
    EXPECT_FALSE(client_profile_from_text("\xEF\xBB\xBF{\"uuid\":\"u\",\"title\":\"T\"}"));
    EXPECT_FALSE(client_profile_from_text(""));
    auto versioned = client_profile_from_text(R"({"uuid":"u","title":"T","version":{"name":"v"}})");
    ASSERT_TRUE(versioned);
    EXPECT_EQ(versioned->version, "v");
}

TEST(ClientProfile, WritingEscapesAndFullRecords) {
    ClientProfile p;
    p.uuid = "u";
    p.title = "a\"b\t\x01/Привет";
    p.dirName = "d";
    p.server = ProfileServer{"n", "h", 1};
    p.moduleConf = ModuleConf{true, {"m"}, {"p"}, {{"k", "v"}}, {}};
    const std::string text = client_profile_to_json(p);
    EXPECT_NE(text.find(R"("title":"a\"b\t\u0001/Привет")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("server":{"name":"n","serverAddress":"h","serverPort":1})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("moduleConf":{"enableModularClassTransform":true,"modules":["m"],)"
                        R"("modulePath":["p"],"opens":{"k":"v"},"exports":{}})"),
              std::string::npos);
    auto back = client_profile_from_text(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(client_profile_to_json(*back), text);
}

TEST(ProfileList, UnreadableElementsAreSkippedUnlessNoneReads) {
    auto mixed = parse_profile_list(
        json::parse(R"([{"uuid":"a","title":"A"},{"uuid":"b"},{"uuid":"c","title":"C"}])"));
    ASSERT_TRUE(mixed) << mixed.error();
    ASSERT_EQ(mixed->profiles.size(), 2u);
    EXPECT_EQ(mixed->profiles[1].uuid, "c");
    ASSERT_EQ(mixed->skipped.size(), 1u);
    EXPECT_EQ(mixed->skipped[0].first, 1u);
    EXPECT_EQ(mixed->skipped[0].second, "missing field `title`");

    auto none = parse_profile_list(json::parse(R"([{"uuid":"b"},7])"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "missing field `title`");

    auto empty = parse_profile_list(json::array());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->profiles.empty());
}

TEST(ProfileList, SelectionAndLookup) {
    std::vector<ClientProfile> list(2);
    list[0].uuid = "A";
    list[1].uuid = "B";
    EXPECT_EQ(select_profile_uuid(list, "B"), "B");
    EXPECT_EQ(select_profile_uuid(list, "C"), "A");
    EXPECT_EQ(select_profile_uuid(list, std::nullopt), "A");
    EXPECT_EQ(select_profile_uuid({}, "A"), std::nullopt);
    EXPECT_EQ(select_profile_uuid(list, ""), "A");
    EXPECT_FALSE(find_profile(list, "b"));
    EXPECT_EQ(find_profile(list, "B")->uuid, "B");

    auto copy = clone_profile(std::optional<ClientProfile>(list[0]));
    copy->mainClass = "changed";
    EXPECT_EQ(list[0].mainClass, "");
    EXPECT_FALSE(clone_profile(std::nullopt));
    EXPECT_EQ(profile_list_to_json({}), "[]");
}

}  // namespace
}  // namespace quorvane::gravit
