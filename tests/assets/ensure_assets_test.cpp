// The asset step against the stand-in LaunchServer and a stand-in public asset service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/digest.hpp"
#include "common/os_error.hpp"
#include "gravit/assets/ensure_assets.hpp"
#include "support/small_disk.hpp"
#include "support/sync_fixture.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string sha1_hex(std::string_view s) {
    return hex_lower(digest_of(DigestKind::Sha1, s));
}

gravit::ClientProfile assets_profile(std::string asset_dir = "assets", std::string index = "7") {
    gravit::ClientProfile p;
    p.uuid = "6a1f5e2c-3b7d-4c9e-8f10-2d4b6a8c0e13";
    p.title = "Test";
    p.dirName = "client";
    p.assetDir = std::move(asset_dir);
    p.assetIndex = std::move(index);
    return p;
}

class Assets : public SyncTest {
protected:
    LsResult<void> ensure(const gravit::ClientProfile& profile) {
        return run(rt, gravit::ensure_assets(env(), profile.uuid, profile, data_dir, false,
                                             gravit::AssetSources{public_base()}));
    }
    std::string public_base() { return "https" + public_service.url("127.0.0.1", "").substr(3); }
    // An index naming the given bodies by their SHA-1.
    static std::string index_of(std::initializer_list<std::string_view> bodies) {
        json objects = json::object();
        int n = 0;
        for (auto body : bodies) {
            objects[fmt::format("name/{}", n++)] = {{"hash", sha1_hex(body)},
                                                    {"size", body.size()}};
        }
        return json{{"objects", objects}}.dump();
    }
    void serve_object(std::string_view body) {
        const std::string h = sha1_hex(body);
        peer.control({{"file",
                       {{"path", fmt::format("/assets/objects/{}/{}", h.substr(0, 2), h)},
                        {"body", body}}}});
    }
    fs::path object_path(std::string_view body) {
        const std::string h = sha1_hex(body);
        return data_dir / "assets" / "objects" / h.substr(0, 2) / h;
    }

    LaunchServerPeer public_service;
};

TEST_F(Assets, NoAssetFolderDoesNothing) {
    ASSERT_TRUE(ensure(assets_profile("")));
    EXPECT_FALSE(fs::exists(data_dir));
    EXPECT_TRUE(take_events().empty());
}

TEST_F(Assets, PresentIndexIsUsedAsItIs) {
    write_file(data_dir / "assets" / "indexes" / "7.json", index_of({"one", "two"}));
    serve_object("one");
    serve_object("two");
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_EQ(read_file(object_path("one")), "one");
    EXPECT_EQ(read_file(object_path("two")), "two");
    for (const auto& e : take_events()) {
        EXPECT_EQ(e.phase, "download");
        EXPECT_TRUE(e.file.starts_with("objects/")) << e.file;
    }
    auto types = request_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), "update"), 0) << "no folder sync";
    // Present objects are never fetched again, whatever they hold.
    write_file(object_path("one"), "changed");
    served_paths();
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_TRUE(served_paths().empty());
    EXPECT_TRUE(take_events().empty());
}

TEST_F(Assets, WhatCutShortDownloadsLeftGoesWhenTheObjectComes) {
    write_file(data_dir / "assets" / "indexes" / "7.json", index_of({"one"}));
    serve_object("one");
    const fs::path object = object_path("one");
    const fs::path leftover = object.string() + ".part-Ab12Cd";
    const fs::path not_ours = object.string() + ".part-notours";
    write_file(leftover, "on");
    write_file(not_ours, "kept");
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_EQ(read_file(object), "one");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(read_file(not_ours), "kept");
}

TEST_F(Assets, WhatLiesBehindALinkThePlayerMadeIsNeverCleared) {
    const std::string h = sha1_hex("one");
    const struct {
        const char* name;
        fs::path link;       // in the asset folder, to the player's own folder
        bool index_missing;  // the index is fetched into the linked folder
    } cases[] = {
        {"an object's folder", fs::path("objects") / h.substr(0, 2), false},
        {"the objects folder", "objects", false},
        {"the index folder", "indexes", true},
    };
    const std::string leftover = "mine.part-abc123";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_dir);
        const TempDir elsewhere;
        write_file(elsewhere / leftover, "the player's");
        write_file(elsewhere / h.substr(0, 2) / leftover, "the player's");
        fs::create_directories((data_dir / "assets" / c.link).parent_path());
        fs::create_directory_symlink(elsewhere.path(), data_dir / "assets" / c.link);
        if (c.index_missing) {
            peer.control({{"file", {{"path", "/assets/indexes/7.json"}, {"body", index_of({"one"})}}}});
        } else {
            write_file(data_dir / "assets" / "indexes" / "7.json", index_of({"one"}));
        }
        serve_object("one");
        ASSERT_TRUE(ensure(assets_profile()));
        EXPECT_EQ(read_file(object_path("one")), "one");
        EXPECT_EQ(read_file(elsewhere / leftover), "the player's");
        EXPECT_EQ(read_file(elsewhere / h.substr(0, 2) / leftover), "the player's");
    }
}

TEST_F(Assets, MissingIndexComesWithTheAssetFolderSync) {
    const fs::path folder = served / "assets";
    write_file(folder / "indexes" / "7.json", index_of({"one"}));
    write_file(folder / "objects" / sha1_hex("one").substr(0, 2) / sha1_hex("one"), "one");
    serve("assets", folder);
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_EQ(read_file(object_path("one")), "one");
    auto phases = take_events();
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front().phase, "update_assets");
    EXPECT_EQ(phases.back().phase, "update_assets_done");
}

TEST_F(Assets, MissingIndexFetchedAloneAndCheckedBeforeItIsKept) {
    // No "assets" directory on the server: its sync fails quietly and the index comes alone.
    peer.control({{"file", {{"path", "/assets/indexes/7.json"}, {"body", index_of({"one"})}}}});
    serve_object("one");
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_EQ(read_file(object_path("one")), "one");

    // An index that does not read is not kept.
    peer.control({{"file", {{"path", "/assets/indexes/8.json"}, {"body", "<html>busy</html>"}}}});
    auto bad = ensure(assets_profile("assets", "8"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), LaunchServerError::Kind::Http);
    EXPECT_FALSE(fs::exists(data_dir / "assets" / "indexes" / "8.json"));

    // A missing one ends the step with the download's error.
    auto missing = ensure(assets_profile("assets", "9"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(),
              fmt::format("HTTP: HTTP 404 Not Found for {}/assets/indexes/9.json", http_base()));
}

TEST_F(Assets, PublicServiceIsTheFallback) {
    const std::string body = "from the public service";
    const std::string h = sha1_hex(body);
    write_file(data_dir / "assets" / "indexes" / "7.json", index_of({body}));
    public_service.control(
        {{"file", {{"path", fmt::format("/{}/{}", h.substr(0, 2), h)}, {"body", body}}}});
    ASSERT_TRUE(ensure(assets_profile()));
    EXPECT_EQ(read_file(object_path(body)), body);

    // A hash shorter than a SHA-1 has no fallback: the LaunchServer's error stands.
    write_file(data_dir / "assets" / "indexes" / "8.json",
               json{{"objects", {{"x", {{"hash", std::string(39, 'a')}, {"size", 1}}}}}}.dump());
    auto short_hash = ensure(assets_profile("assets", "8"));
    ASSERT_FALSE(short_hash);
    EXPECT_NE(short_hash.error().text().find("HTTP 404 Not Found for " + http_base() +
                                             "/assets/objects/aa/"),
              std::string::npos)
        << short_hash.error().text();
}

// The public service's answer comes after the full disk that failed the LaunchServer's object.
TEST_F(Assets, AFullDiskIsNotHiddenByTheFallbacksFailure) {
    const auto disk = SmallDisk::mount(data_dir / "assets" / "objects", 64 << 10);
    if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    const std::string body(256 << 10, 'x');
    const std::string h = sha1_hex(body);
    write_file(data_dir / "assets" / "indexes" / "7.json", index_of({body}));
    serve_object(body);
    auto full = ensure(assets_profile());
    ASSERT_FALSE(full);
    const std::string object = fmt::format("{}/{}", h.substr(0, 2), h);
    EXPECT_EQ(full.error().text_within(data_dir),
              fmt::format("IO: {}: assets/objects/{}; then HTTP: HTTP 404 Not Found for {}/{}",
                          os_error_text(ENOSPC), object, public_base(), object));
}

TEST_F(Assets, UnsafeNamesAreRefused) {
    write_file(data_dir / "assets" / "indexes" / "7.json",
               json{{"objects", {{"x", {{"hash", "ab/../../../../escape"}}}}}}.dump());
    auto unsafe = ensure(assets_profile());
    ASSERT_FALSE(unsafe);
    EXPECT_NE(unsafe.error().text().find("unsafe asset hash"), std::string::npos);
    EXPECT_TRUE(served_paths().empty());

    for (const char* dir : {"../assets", "/abs", "a\\b"}) {
        auto refused = ensure(assets_profile(dir));
        ASSERT_FALSE(refused) << dir;
        EXPECT_NE(refused.error().text().find("is not a safe relative folder name"),
                  std::string::npos);
    }
    auto bad_id = ensure(assets_profile("assets", "../../x"));
    ASSERT_FALSE(bad_id);
    EXPECT_FALSE(fs::exists(tmp / "escape"));
}

}  // namespace
}  // namespace quorvane::test
