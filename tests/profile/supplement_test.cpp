// Filling a profile's gaps from client-profile.json on the stand-in file server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gravit/profile/supplement_profile.hpp"
#include "support/file_server_peer.hpp"
#include "support/launchserver_peer.hpp"

namespace quorvane::gravit {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

ClientProfile profile_of(const json& value) {
    auto p = client_profile_from_value(value);
    if (!p) throw std::runtime_error(p.error());
    return std::move(*p);
}

const std::string not_loaded_404 =
    "Launch: Не удалось загрузить метаданные профиля (HTTP 404). Нажмите «Починить».";
const std::string no_launch_data =
    "Launch: В профиле нет classPath/mainClass. Нажмите «Починить» или проверьте LaunchServer.";
const std::string decode_error = "HTTP: error decoding response body";

class SupplementTest : public ::testing::Test {
protected:
    // Serves `document` as the profile document of directory "Main".
    void document(std::string_view text) { peer.file("/ls/Main/client-profile.json", text); }

    LsResult<void> supplement(ClientProfile& p, std::string base = {}, std::string dir = "Main") {
        if (base.empty()) base = peer.url("/ls");
        return test::run(rt, supplement_profile(rt.blocking_pool(), base, dir, p));
    }

    std::size_t requests() { return peer.drain("request").size(); }

    test::FileServerPeer peer;
    runtime::Runtime rt{2};
};

TEST_F(SupplementTest, AProfileWithLaunchAndServerDataMakesNoRequest) {
    struct Case {
        const char* profile;
        bool requested;
    };
    const Case cases[] = {
        {R"({"uuid":"u","title":"T","classPath":["a.jar"],"servers":[{"host":"h","port":1}]})",
         false},
        {R"({"uuid":"u","title":"T","mainClass":"M","server":{"host":"h","port":1}})", false},
        {R"({"uuid":"u","title":"T","mainClass":"M"})", true},
    };
    document(R"({"uuid":"d","title":"D"})");
    for (const auto& c : cases) {
        auto p = profile_of(json::parse(c.profile));
        auto before = client_profile_to_json(p);
        auto result = supplement(p);
        EXPECT_TRUE(result) << c.profile;
        EXPECT_EQ(requests(), c.requested ? 1u : 0u) << c.profile;
        EXPECT_EQ(client_profile_to_json(p), before);
    }
    // Not even an unreachable server matters then.
    auto p = profile_of(json::parse(cases[0].profile));
    auto refused = test::refused_url();
    EXPECT_TRUE(supplement(p, "https" + refused.substr(3)));
}

TEST_F(SupplementTest, FailuresOfTheRequest) {
    auto with_main = profile_of(json::parse(R"({"uuid":"u","title":"T","mainClass":"M"})"));
    auto bare = profile_of(json::parse(R"({"uuid":"u","title":"T"})"));

    // No document (404): fine when the profile can launch, a Launch error when it cannot.
    auto p1 = with_main;
    EXPECT_TRUE(supplement(p1));
    auto p2 = bare;
    auto missing = supplement(p2);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), not_loaded_404);

    // A refused connection is an Http error, launch data or not.
    auto refused = test::refused_url();
    std::string base = "https" + refused.substr(3, refused.size() - 7);
    auto p3 = with_main;
    auto down = supplement(p3, base);
    ASSERT_FALSE(down);
    EXPECT_THAT(down.error().text(), StartsWith("HTTP: error sending request for url (" + base +
                                                "/Main/client-profile.json)"));
    EXPECT_EQ(client_profile_to_json(p3), client_profile_to_json(with_main));
}

TEST_F(SupplementTest, BodiesThatAreNotOneProfile) {
    const std::string bodies[] = {
        R"({"title":"no uuid","mainClass":"M"})",
        R"({"uuid":"u","title":"T","mainClass":"M"} {"uuid":"x","title":"X"})",
        "",
        "\xEF\xBB\xBF"
        R"({"uuid":"u","title":"T","mainClass":"M"})",
    };
    for (const auto& body : bodies) {
        document(body);
        auto p = profile_of(json::parse(R"({"uuid":"u","title":"T"})"));
        auto result = supplement(p);
        ASSERT_FALSE(result) << body;
        EXPECT_EQ(result.error().text(), decode_error) << body;
        EXPECT_TRUE(p.mainClass.empty());
    }
    // A 2xx status other than 200 goes on to the body.
    document(R"({"uuid":"u","title":"T","mainClass":"M"})");
    peer.fault({{"path", "/ls/Main/client-profile.json"}, {"kind", "status"}, {"status", 299}});
    auto p = profile_of(json::parse(R"({"uuid":"u","title":"T"})"));
    auto result = supplement(p);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), decode_error);
}

TEST_F(SupplementTest, MergeFillsOnlyTheGaps) {
    document(R"({"uuid":"doc","title":"Doc","version":"1.20.1","dirName":"Other",
        "javaVersion":"21","recommendJavaVersion":21,"minJavaVersion":8,
        "classPath":["doc.jar"],"jvmArgs":["-Xss2M"],"clientArgs":["--demo"],
        "mainClass":"doc.Main","assetIndex":"5","update":["mods"],
        "servers":[{"name":"S","host":"play","port":25565}],
        "moduleConf":{"modules":["m"]}})");
    // The base's trailing slashes make no difference.
    auto p = profile_of(json::parse(R"({"uuid":"u","title":"T","javaVersion":"17",
        "classPath":["mine.jar"]})"));
    auto result = supplement(p, peer.url("/ls") + "///");
    ASSERT_TRUE(result) << result.error().text();
    auto request = peer.next("request");
    EXPECT_EQ(request["path"], "/ls/Main/client-profile.json");

    EXPECT_EQ(p.uuid, "u");
    EXPECT_EQ(p.title, "T");
    EXPECT_EQ(p.version, "");
    EXPECT_EQ(p.dirName, "");
    EXPECT_EQ(p.javaVersion, "17");
    EXPECT_EQ(p.recommendJavaVersion, 21);
    EXPECT_EQ(p.minJavaVersion, 0);
    EXPECT_EQ(p.classPath, std::vector<std::string>{"mine.jar"});
    EXPECT_EQ(p.jvmArgs, std::vector<std::string>{"-Xss2M"});
    EXPECT_EQ(p.clientArgs, std::vector<std::string>{"--demo"});
    EXPECT_EQ(p.mainClass, "doc.Main");
    EXPECT_EQ(p.assetIndex, "5");
    EXPECT_TRUE(p.update.empty());
    ASSERT_EQ(p.servers.size(), 1u);
    EXPECT_EQ(p.servers[0].serverAddress, "play");
    ASSERT_TRUE(p.moduleConf);
    EXPECT_EQ(p.moduleConf->modules, std::vector<std::string>{"m"});
}

TEST_F(SupplementTest, ADocumentWithoutLaunchDataStillLeavesWhatItMerged) {
    document(R"({"uuid":"d","title":"D","jvmArgs":["-Xss2M"],
        "servers":[{"name":"S","host":"play","port":1}]})");
    auto p = profile_of(json::parse(R"({"uuid":"u","title":"T"})"));
    auto result = supplement(p);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), no_launch_data);
    EXPECT_EQ(p.jvmArgs, std::vector<std::string>{"-Xss2M"});
    EXPECT_EQ(p.servers.size(), 1u);
}

TEST_F(SupplementTest, TheDirectoryNameIsOnePathSegmentOfTheAddress) {
    peer.file("/ls/My%20Client%3F/client-profile.json", "");
    peer.file("/ls/My Client?/client-profile.json", R"({"uuid":"d","title":"D","mainClass":"M"})");
    auto p = profile_of(json::parse(R"({"uuid":"u","title":"T"})"));
    auto result = supplement(p, {}, "My Client?");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(p.mainClass, "M");
}

}  // namespace
}  // namespace quorvane::gravit
