// Syncing a profile's folders from the stand-in LaunchServer.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/digest.hpp"
#include "gravit/sync/disk_check.hpp"
#include "gravit/sync/profile_sync.hpp"
#include "support/sync_fixture.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using gravit::ClientProfile;
using nlohmann::json;

ClientProfile profile_for(std::string dir, std::vector<std::string> update = {}) {
    ClientProfile p;
    p.uuid = "6a1f5e2c-3b7d-4c9e-8f10-2d4b6a8c0e13";
    p.title = "Test";
    p.dirName = std::move(dir);
    p.update = std::move(update);
    return p;
}

// A small client: the essentials, a mod, a config and a file in a nested folder.
void write_client(const fs::path& root) {
    write_file(root / "minecraft.jar", "PK minecraft");
    write_file(root / "libraries" / "lib.jar", "PK library");
    write_file(root / "mods" / "a.jar", "PK mod a");
    write_file(root / "config" / "game.cfg", "key=value\n");
    write_file(root / "config" / "deep" / "inner.txt", "inner");
}

// Every file below `root`, relative, with its content.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_file(e.path());
    }
    return out;
}

class ProfileSync : public SyncTest {
protected:
    LsResult<void> sync(const ClientProfile& profile, bool verify_all = false) {
        return run(rt, gravit::sync_full_profile(env(), profile, profile.uuid, data_dir, verify_all,
                                                 false));
    }
    fs::path client_dir(const std::string& name = "client") { return data_dir / "clients" / name; }
};

TEST_F(ProfileSync, FreshFolderThenMatchingFolder) {
    write_client(served);
    serve("client", served);
    auto done = sync(profile_for("client"));
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(contents(client_dir()), contents(served));

    auto phases = take_phases();
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), "update_client");
    EXPECT_EQ(phases.back(), "update_client_done");
    EXPECT_TRUE(std::all_of(phases.begin() + 1, phases.end() - 1,
                            [](const auto& p) { return p == "download"; }));
    EXPECT_EQ(served_paths().size(), 5u);

    // Already in line: the two stage events, no request for a file and no skip line.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(sync(profile_for("client")));
    const std::string log = testing::internal::GetCapturedStderr();
    auto again = take_events();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(quorvane::json::to_json_value(again[0]),
              json::parse(R"({"phase":"update_client","file":"","current":0,"total":1,)"
                          R"("speed_bps":0,"percent":0.0})"));
    EXPECT_EQ(quorvane::json::to_json_value(again[1]),
              json::parse(R"({"phase":"update_client_done","file":"","current":1,"total":1,)"
                          R"("speed_bps":0,"percent":100.0})"));
    EXPECT_TRUE(served_paths().empty());
    EXPECT_EQ(log.find("skipping"), std::string::npos) << log;
}

TEST_F(ProfileSync, EveryDigestFormReadsAndVerifies) {
    write_client(served);
    for (const char* form : {"hex", "HEX", "base64", "base64url", "array", "none"}) {
        SCOPED_TRACE(form);
        const std::string dir = std::string("client-") + form;
        serve(dir, served, {{"digest", form}, {"flat", std::string(form) == "array"}});
        auto done = sync(profile_for(dir));
        ASSERT_TRUE(done) << done.error().text();
        EXPECT_EQ(contents(client_dir(dir)), contents(served));
    }
}

TEST_F(ProfileSync, RepairFetchesChangedFilesAndRemovesOrphans) {
    write_client(served);
    serve("client", served);
    const auto profile = profile_for("client", {"mods", "config"});
    ASSERT_TRUE(sync(profile));
    // Same size, other bytes: only a repair (which hashes) finds it.
    write_file(client_dir() / "mods" / "a.jar", "PK mod b");
    write_file(client_dir() / "mods" / "extra.jar", "PK extra");
    write_file(client_dir() / "saves" / "w" / "level.dat", "world");
    write_file(client_dir() / "config" / "game.cfg", "key=value\r\n");  // line ends only

    testing::internal::CaptureStderr();
    ASSERT_TRUE(sync(profile));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(client_dir() / "mods" / "a.jar"), "PK mod b") << "sizes only";
    EXPECT_FALSE(fs::exists(client_dir() / "mods" / "extra.jar"));
    EXPECT_NE(log.find("[gravit] deleted orphan mods/extra.jar\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(client_dir() / "saves" / "w" / "level.dat"));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(sync(profile, true));
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(client_dir() / "mods" / "a.jar"), "PK mod a");
    EXPECT_EQ(read_file(client_dir() / "config" / "game.cfg"), "key=value\r\n") << "tolerated";
    EXPECT_NE(
        log.find("[gravit] sync client: skipping 4 already-matching file(s), downloading 1\n"),
        std::string::npos)
        << log;
}

TEST_F(ProfileSync, FullClientSyncKeepsThePlayersFiles) {
    write_client(served);
    serve("client", served);
    write_file(client_dir() / "saves" / "w" / "level.dat", "world");
    write_file(client_dir() / "options.txt", "lang:en_us");
    write_file(client_dir() / "screenshots" / "s.png", "png");
    write_file(client_dir() / "mods" / "stale.jar", "PK stale");
    testing::internal::CaptureStderr();
    // Essentials missing: the whole folder is the server's, except the player's own files.
    ASSERT_TRUE(sync(profile_for("client", {"config/game.cfg"})));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[gravit] full client sync for client (update list too narrow or "
                       "essentials missing)\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(client_dir() / "saves" / "w" / "level.dat"));
    EXPECT_TRUE(fs::exists(client_dir() / "options.txt"));
    EXPECT_TRUE(fs::exists(client_dir() / "screenshots" / "s.png"));
    EXPECT_FALSE(fs::exists(client_dir() / "mods" / "stale.jar"));
    EXPECT_EQ(read_file(client_dir() / "minecraft.jar"), "PK minecraft");
}

TEST_F(ProfileSync, HostileNamesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        json hdir;
    };
    auto file = [](int size) { return json{{"type", "FILE"}, {"size", size}}; };
    const Case cases[] = {
        {"dot-dot", {{"map", {{"..", file(1)}}}}},
        {"absolute", {{"map", {{"/abs", file(1)}}}}},
        {"slash", {{"map", {{"a/b", file(1)}}}}},
        {"empty", {{"map", {{"", file(1)}}}}},
        {"nul", {{"map", {{std::string("a\0b", 3), file(1)}}}}},
        {"nested", {{"map", {{"ok", {{"type", "DIR"}, {"map", {{"..", file(1)}}}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.control(
            {{"on", "update"}, {"times", 1}, {"reply", {{"type", "update"}, {"hdir", c.hdir}}}});
        auto done = sync(profile_for("client"));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind(), LaunchServerError::Kind::Json);
        EXPECT_NE(done.error().text().find("unsafe entry name"), std::string::npos)
            << done.error().text();
        EXPECT_FALSE(fs::exists(data_dir / "clients")) << "nothing written";
        EXPECT_TRUE(served_paths().empty());
        EXPECT_EQ(take_phases(), std::vector<std::string>{"update_client"});
    }

    struct Folder {
        ClientProfile profile;
    };
    ClientProfile hostile[4] = {profile_for("../escape"), profile_for("/abs"), profile_for("a\\b"),
                                profile_for("client")};
    hostile[3].assetDir = "../assets";
    for (const auto& profile : hostile) {
        SCOPED_TRACE(profile.dirName + " " + profile.assetDir);
        auto done = sync(profile);
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().text().find("is not a safe relative folder name"), std::string::npos)
            << done.error().text();
        EXPECT_TRUE(take_events().empty()) << "refused before any request";
    }
    EXPECT_FALSE(fs::exists(tmp / "escape"));
    EXPECT_FALSE(fs::exists(data_dir));

    ClientProfile nameless = profile_for("");
    nameless.title = "";
    auto done = sync(nameless);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text(), "WebSocket: Profile has no update directory (dir/dirName)");
}

TEST_F(ProfileSync, ReplyFormsAndTheDownloadBase) {
    write_client(served);
    serve("client", served);
    // Without "hdir".
    peer.control({{"on", "update"}, {"times", 1}, {"reply", {{"type", "update"}}}});
    auto missing = sync(profile_for("client"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "WebSocket: No hdir in update response");
    // A null "hdir".
    peer.control(
        {{"on", "update"}, {"times", 1}, {"reply", {{"type", "update"}, {"hdir", nullptr}}}});
    auto null_tree = sync(profile_for("client"));
    ASSERT_FALSE(null_tree);
    EXPECT_EQ(null_tree.error().text(), "JSON: invalid type: null, expected struct HashedDir");
    // A "url" with an /updates tail downloads from the base before it.
    serve("client", served, {{"url", http_base() + "/updates/client/"}});
    ASSERT_TRUE(sync(profile_for("client")));
    auto paths = served_paths();
    EXPECT_FALSE(paths.empty());
    for (const auto& p : paths) EXPECT_TRUE(p.starts_with("/client/")) << p;
    // A "url" that is not a text counts as absent.
    fs::remove(client_dir() / "mods" / "a.jar");
    serve("client", served, {{"url", 7}});
    ASSERT_TRUE(sync(profile_for("client")));
    EXPECT_EQ(served_paths(), std::vector<std::string>{"/client/mods/a.jar"});
}

TEST_F(ProfileSync, FirstFailureInStartOrderWins) {
    // Ten files, two of them missing on the web base: the earlier one in the listing decides.
    json map = json::object();
    for (int i = 0; i < 10; ++i) {
        const std::string name = fmt::format("f{}", i);
        map[name] = {{"type", "FILE"}, {"size", 2}};
        if (i != 2 && i != 4)
            peer.control({{"file", {{"path", "/client/" + name}, {"body", "ok"}}}});
    }
    peer.control({{"file", {{"path", "/client/f4"}, {"status", 404}}}});
    peer.control({{"on", "update"}, {"reply", {{"type", "update"}, {"hdir", {{"map", map}}}}}});
    auto done = sync(profile_for("client"));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text(),
              fmt::format("HTTP: HTTP 404 Not Found for {}/client/f2", http_base()));
    auto phases = take_phases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "update_client_done"), 0);
    // Nothing half-written is left where a file belongs.
    for (const auto& e : fs::directory_iterator(client_dir())) {
        EXPECT_EQ(read_file(e.path()), "ok") << e.path();
    }
}

TEST_F(ProfileSync, BodiesThatDoNotMatchTheListing) {
    write_file(served / "short.bin", "abc");
    write_file(served / "long.bin", "abcdef");
    json map = {{"short.bin", {{"type", "FILE"}, {"size", 5}}},
                {"long.bin",
                 {{"type", "FILE"},
                  {"size", 6},
                  {"digest", hex_lower(digest_of(DigestKind::Sha1, "abcdeX"))}}}};
    serve("client", served);
    for (const char* name : {"short.bin", "long.bin"}) {
        SCOPED_TRACE(name);
        peer.control({{"on", "update"},
                      {"times", 1},
                      {"reply", {{"type", "update"}, {"hdir", {{"map", {{name, map[name]}}}}}}}});
        auto done = sync(profile_for("client"));
        ASSERT_FALSE(done);
        EXPECT_FALSE(fs::exists(client_dir() / name)) << "no file that failed its check";
        if (std::string(name) == "short.bin") {
            EXPECT_NE(done.error().text().find("size mismatch"), std::string::npos);
        } else {
            EXPECT_EQ(done.error().kind(), LaunchServerError::Kind::HashMismatch);
        }
    }
}

TEST(DiskCheck, ThresholdMarginAndSkip) {
    TempDir tmp;
    EXPECT_TRUE(gravit::check_disk_space(tmp.path(), gravit::disk_check_threshold - 1, false));
    EXPECT_TRUE(gravit::check_disk_space(tmp.path(), std::uint64_t(1) << 62, true));
    auto full = gravit::check_disk_space(tmp.path(), std::uint64_t(1) << 62, false);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind(), LaunchServerError::Kind::Launch);
    EXPECT_TRUE(full.error().message().starts_with("DISK_SPACE_INSUFFICIENT|free="));
    EXPECT_TRUE(full.error().message().ends_with("|needed=4611686018427387904"));
    auto no_volume = gravit::check_disk_space(tmp / "missing", gravit::disk_check_threshold, false);
    ASSERT_FALSE(no_volume);
    EXPECT_EQ(no_volume.error().kind(), LaunchServerError::Kind::Io);
}

}  // namespace
}  // namespace quorvane::test
