// Syncing a profile's folders from the stand-in LaunchServer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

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

TEST_F(ProfileSync, StagesOfADeployAndARepair) {
    write_client(served / "client");
    write_file(served / "assets" / "indexes" / "7.json", R"({"objects":{}})");
    serve("client", served / "client");
    serve("assets", served / "assets");
    // The server has no folder "17": the Java stage of a repair fails, and the repair goes on.
    auto profile = profile_for("client");
    profile.assetDir = "assets";
    profile.assetIndex = "7";
    profile.javaVersion = "17";
    auto updates = [this] {
        auto types = request_types();
        return std::count(types.begin(), types.end(), "update");
    };
    auto stages = [this] {
        std::vector<std::string> out;
        for (auto& phase : take_phases()) {
            if (phase != "download") out.push_back(phase);
        }
        return out;
    };
    using Phases = std::vector<std::string>;

    ASSERT_TRUE(sync(profile));  // no index yet: the asset folder comes too
    EXPECT_EQ(stages(), (Phases{"update_client", "update_client_done", "update_assets",
                                "update_assets_done"}));
    EXPECT_EQ(updates(), 2);
    ASSERT_TRUE(sync(profile));  // the index is there: the client folder alone
    EXPECT_EQ(stages(), (Phases{"update_client", "update_client_done"}));
    EXPECT_EQ(updates(), 1);
    auto repaired = sync(profile, true);
    ASSERT_TRUE(repaired) << repaired.error().text();
    EXPECT_EQ(stages(), (Phases{"update_client", "update_client_done", "update_assets",
                                "update_assets_done", "update_java"}));
    EXPECT_EQ(updates(), 3);
}

// The folder sync creates plain files; a Java runtime it delivers must still run. A runtime an
// earlier sync left without its run bits counts as missing, so a repair mends it.
TEST_F(ProfileSync, RuntimeDeliveredByTheSyncRuns) {
    write_client(served / "client");
    write_file(served / "17" / "bin" / "java", "#!/bin/sh\necho synced runtime\n");
    write_file(served / "17" / "bin" / "keytool", "#!/bin/sh\n");
    write_file(served / "17" / "lib" / "jspawnhelper", "helper");
    write_file(served / "17" / "lib" / "modules", "modules");
    serve("client", served / "client");
    serve("17", served / "17");
    auto profile = profile_for("client");
    profile.javaVersion = "17";
    const fs::path java_dir = data_dir / "java" / "17";
    const auto runs = [](const fs::path& p) { return ::access(p.c_str(), X_OK) == 0; };

    for (const char* round : {"first repair", "repair of a runtime without its run bits"}) {
        SCOPED_TRACE(round);
        auto repaired = sync(profile, true);
        ASSERT_TRUE(repaired) << repaired.error().text();
        EXPECT_TRUE(runs(java_dir / "bin" / "java"));
        EXPECT_TRUE(runs(java_dir / "bin" / "keytool"));
        EXPECT_TRUE(runs(java_dir / "lib" / "jspawnhelper"));
        EXPECT_FALSE(runs(java_dir / "lib" / "modules"));
        fs::permissions(java_dir / "bin" / "java", fs::perms::owner_read | fs::perms::owner_write);
    }
    // A runtime that runs is left alone: no Java stage.
    fs::permissions(java_dir / "bin" / "java", fs::perms::owner_all);
    take_phases();
    ASSERT_TRUE(sync(profile, true));
    const auto phases = take_phases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "update_java"), 0);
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
    struct Case {
        const char* name;
        const char* body;
        json entry;
        bool hash_mismatch;
    };
    const Case cases[] = {
        {"short.bin", "abc", {{"type", "FILE"}, {"size", 5}}, false},
        {"long.bin", "abcdef", {{"type", "FILE"}, {"size", 3}}, false},
        {"other.bin",
         "abcdef",
         {{"type", "FILE"},
          {"size", 6},
          {"digest", hex_lower(digest_of(DigestKind::Sha1, "abcdeX"))}},
         true},
    };
    for (const auto& c : cases) write_file(served / c.name, c.body);
    serve("client", served);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.control({{"on", "update"},
                      {"times", 1},
                      {"reply", {{"type", "update"}, {"hdir", {{"map", {{c.name, c.entry}}}}}}}});
        auto done = sync(profile_for("client"));
        ASSERT_FALSE(done);
        EXPECT_FALSE(fs::exists(client_dir() / c.name)) << "no file that failed its check";
        if (c.hash_mismatch) {
            EXPECT_EQ(done.error().kind(), LaunchServerError::Kind::HashMismatch);
        } else {
            EXPECT_NE(done.error().text().find("size mismatch"), std::string::npos)
                << done.error().text();
        }
        // Nor any temporary file beside it.
        std::error_code ec;
        EXPECT_TRUE(fs::is_empty(client_dir(), ec) || ec);
    }
}

TEST_F(ProfileSync, RootJars) {
    peer.control({{"file", {{"path", "/client/minecraft.jar"}, {"body", "PK jar"}}}});
    peer.control({{"file", {{"path", "/other/minecraft.jar"}, {"body", "<html>busy</html>"}}}});
    struct Case {
        const char* dir;
        std::vector<std::string> skipped;  // the jars reported as not fetched
    };
    const Case cases[] = {{"client", {"forge.jar"}}, {"other", {"minecraft.jar", "forge.jar"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        const fs::path folder = data_dir / "clients" / c.dir;
        testing::internal::CaptureStderr();
        auto done = run(
            rt, gravit::ensure_root_jars(rt.blocking_pool(), http_base() + "//", c.dir, folder));
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(done) << done.error().text();
        for (const auto& jar : c.skipped) {
            EXPECT_NE(log.find("[gravit] ensure_root_jars: skipping " + jar + " ("),
                      std::string::npos)
                << log;
            EXPECT_FALSE(fs::exists(folder / jar)) << "an error page is never kept as a jar";
        }
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::ssize(c.skipped)) << log;
    }
    EXPECT_EQ(read_file(data_dir / "clients" / "client" / "minecraft.jar"), "PK jar");
    // A jar already in place is not asked for again.
    served_paths();
    ASSERT_TRUE(run(rt, gravit::ensure_root_jars(rt.blocking_pool(), http_base(), "client",
                                                 data_dir / "clients" / "client")));
    auto paths = served_paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/client/minecraft.jar"), 0);
}

// A root jar missing once the client folder is in line is fetched ahead, into a staging folder;
// its step then takes the outcome in its turn: the jar, or the skip line (never earlier), and
// never over a jar that has appeared meanwhile. A jar the sync brings is not fetched again.
TEST_F(ProfileSync, RootJarsFetchedAheadAreTakenAtTheirStep) {
    write_client(served);  // minecraft.jar comes with the client folder
    struct Case {
        const char* dir;
        bool forge_served;
        bool placed_before_step;  // a forge.jar appears after the download has started
        std::optional<std::string> forge;
        std::size_t forge_requests;
    };
    const Case cases[] = {{"ahead-served", true, false, "PK forge", 1},
                          {"ahead-missing", false, false, std::nullopt, 4},
                          {"ahead-placed", true, true, "PK mine", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        serve(c.dir, served);
        const std::string forge_path = fmt::format("/{}/forge.jar", c.dir);
        if (c.forge_served) peer.control({{"file", {{"path", forge_path}, {"body", "PK forge"}}}});
        auto staging = gravit::StagingFolder::create(data_dir);
        ASSERT_TRUE(staging);
        const fs::path staging_path = staging->path();
        gravit::RootJarDownloads early;
        std::function<void()> client_synced = [&] {
            early = gravit::start_root_jar_downloads(rt.executor(), rt.blocking_pool(), http_base(),
                                                     c.dir, client_dir(c.dir), staging);
        };
        testing::internal::CaptureStderr();
        const auto profile = profile_for(c.dir);
        ASSERT_TRUE(run(rt, gravit::sync_full_profile(env(), profile, profile.uuid, data_dir, false,
                                                      false, client_synced)));
        ASSERT_EQ(early.size(), 1u);
        EXPECT_EQ(early.begin()->first, "forge.jar");
        // Every try of the download is over before the step comes.
        std::size_t forge_requests = 0, minecraft_requests = 0;
        for (int i = 0; i < 100 && forge_requests < c.forge_requests; ++i) {
            for (const auto& path : served_paths()) {
                forge_requests += path == forge_path;
                minecraft_requests += path == fmt::format("/{}/minecraft.jar", c.dir);
            }
        }
        EXPECT_EQ(forge_requests, c.forge_requests);
        EXPECT_EQ(minecraft_requests, 1u) << "brought by the sync alone";
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("ensure_root_jars"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(client_dir(c.dir) / "forge.jar")) << "nothing before the step";
        if (c.placed_before_step) write_file(client_dir(c.dir) / "forge.jar", "PK mine");

        testing::internal::CaptureStderr();
        ASSERT_TRUE(run(rt, gravit::ensure_root_jars(rt.blocking_pool(), http_base(), c.dir,
                                                     client_dir(c.dir), std::move(early))));
        log = testing::internal::GetCapturedStderr();
        if (c.forge) {
            EXPECT_EQ(read_file(client_dir(c.dir) / "forge.jar"), *c.forge);
            EXPECT_EQ(log, "");
        } else {
            EXPECT_FALSE(fs::exists(client_dir(c.dir) / "forge.jar"));
            EXPECT_EQ(log, fmt::format("[gravit] ensure_root_jars: skipping forge.jar (HTTP: HTTP "
                                       "404 Not Found for {}{})\n",
                                       http_base(), forge_path));
        }
        EXPECT_EQ(read_file(client_dir(c.dir) / "minecraft.jar"), "PK minecraft");
        EXPECT_TRUE(served_paths().empty()) << "the step asks for nothing again";
        // The staging folder goes with the last download that held it.
        staging.reset();
        early.clear();
        for (int i = 0; i < 100 && fs::exists(staging_path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_FALSE(fs::exists(staging_path));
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
