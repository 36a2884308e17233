// The local side: scanning folders, checking files on disk, the client essentials, and removing
// what the server does not have.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/digest.hpp"
#include "common/os_error.hpp"
#include "gravit/sync/folder_plan.hpp"
#include "gravit/sync/local_check.hpp"
#include "gravit/sync/local_scan.hpp"
#include "gravit/sync/orphans.hpp"
#include "gravit/sync/update_filter.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::gravit {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

std::string sha1(std::string_view s) {
    return digest_of(DigestKind::Sha1, s);
}

std::vector<std::string> sorted_paths(const HashedDir& tree) {
    auto out = flatten_paths(tree);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScanLocalDir, SizesDigestsHiddenNamesAndLinks) {
    TempDir tmp;
    const fs::path root = tmp / "client";
    write_file(root / "a.txt", "abc");
    write_file(root / "mods" / "m.jar", "12345");
    write_file(root / ".cache" / "x", "x");
    write_file(root / "mods" / ".hidden", "x");
    fs::create_directories(root / "empty");
    write_file(tmp / "outside" / "secret", "secret");
    fs::create_directory_symlink(tmp / "outside", root / "linked");
    fs::create_symlink(tmp / "outside" / "secret", root / "file-link");
    fs::create_symlink(tmp / "gone", root / "dangling");

    auto tree = scan_local_dir(root, true);
    ASSERT_TRUE(tree) << tree.error().text();
    EXPECT_EQ(sorted_paths(*tree),
              (std::vector<std::string>{"a.txt", "dangling", "empty", "file-link", "linked", "mods",
                                        "mods/m.jar"}));
    EXPECT_EQ(tree->map.at("a.txt"), HashedEntry::file(3, sha1("abc")));
    // Links are never followed: they enter as entries no server file matches.
    for (const char* link : {"linked", "file-link", "dangling"}) {
        EXPECT_EQ(tree->map.at(link), HashedEntry::file(foreign_entry_size)) << link;
    }
    auto sizes_only = scan_local_dir(root, false);
    ASSERT_TRUE(sizes_only);
    EXPECT_EQ(sizes_only->map.at("mods").map.at("m.jar"), HashedEntry::file(5));

    auto missing = scan_local_dir(tmp / "nope", false);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->map.empty());
    auto on_file = scan_local_dir(root / "a.txt", false);
    ASSERT_FALSE(on_file);
    EXPECT_EQ(on_file.error().kind(), LaunchServerError::Kind::Io);

    // A name no server tree could hold is scanned all the same: it can only ever be extra.
    write_file(root / "mods" / "odd\\name", "x");
    auto odd = scan_local_dir(root, false);
    ASSERT_TRUE(odd) << odd.error().text();
    EXPECT_EQ(odd->map.at("mods").map.at("odd\\name"), HashedEntry::file(1));
}

TEST(ScanLocalDir, UnreadableSubfolderEndsTheScan) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir tmp;
    write_file(tmp / "c" / "locked" / "x", "x");
    fs::permissions(tmp / "c" / "locked", fs::perms::none);
    auto tree = scan_local_dir(tmp / "c", false);
    fs::permissions(tmp / "c" / "locked", fs::perms::owner_all);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().text_within(tmp.path()), "IO: " + os_error_text(EACCES) + ": c/locked");
}

TEST(VerifyLocalFile, SizeDigestAndLineEnds) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::string content;
        std::uint64_t size;
        std::optional<std::string> digest;
        bool expected;
    };
    const std::string big_crlf = [] {
        std::string s;
        while (s.size() < 2'000'000) s += "line of text\r\n";
        return s.substr(0, 2'000'000);
    }();
    const std::string big_lf = [&] {
        std::string s;
        for (std::size_t i = 0; i < big_crlf.size(); ++i) {
            if (big_crlf[i] == '\r' && i + 1 < big_crlf.size() && big_crlf[i + 1] == '\n') continue;
            s.push_back(big_crlf[i]);
        }
        return s;
    }();
    const Case cases[] = {
        {"same-size.bin", "abc", 3, std::nullopt, true},
        {"short-digest.bin", "abc", 3, std::string(16, 'x'), true},
        {"good-digest.bin", "abc", 3, sha1("abc"), true},
        {"wrong-digest.txt", "abc", 3, sha1("abd"), false},
        {"a.TXT", "x\r\ny", 3, sha1("x\ny"), true},
        {"a.json", "x\r\ny", 3, std::nullopt, true},
        {"a.cfg", "x\r\ny", 3, sha1("x\nz"), false},
        {"run.sh", "x\r\ny\r", 4, sha1("x\ny\r"), true},
        {"noext", "x\ny", 4, std::nullopt, false},
        {"data.bin", big_crlf, big_lf.size(), sha1(big_lf), false},
        {"data.json", big_crlf, big_lf.size(), sha1(big_lf), true},
        {"image.png", "\x89PNG\r\n\x1a\n", 7, std::nullopt, false},
        {".txt", "\x01\r\n", 2, std::nullopt, false},  // a leading dot is no extension
        {"empty.dat", "", 1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        write_file(tmp / c.name, c.content);
        EXPECT_EQ(verify_local_file(tmp / c.name, c.size, c.digest), c.expected) << c.name;
    }
    // A CR LF pair split between two read pieces (64 KiB) is still joined.
    std::string split(65535, 'a');
    split += "\r\nb";
    std::string joined(65535, 'a');
    joined += "\nb";
    write_file(tmp / "split.txt", split);
    EXPECT_TRUE(verify_local_file(tmp / "split.txt", joined.size(), sha1(joined)));

    EXPECT_FALSE(verify_local_file(tmp / "missing", 0, std::nullopt));
    fs::create_directories(tmp / "folder");
    EXPECT_FALSE(verify_local_file(tmp / "folder", 0, std::nullopt));
    fs::create_symlink(tmp / "same-size.bin", tmp / "link.bin");
    EXPECT_FALSE(verify_local_file(tmp / "link.bin", 3, std::nullopt));
}

TEST(LocalItems, HiddenAndInvalidItemsKeepTheirOrder) {
    std::vector<DownloadItem> items = {
        {"config/.hidden/x.cfg", 1, {}}, {"a/b.c", 1, {}}, {"a//.b", 1, {}}, {"mods/x.jar", 1, {}}};
    drop_hidden_items(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "a/b.c");
    EXPECT_EQ(items[1].path, "mods/x.jar");

    TempDir tmp;
    boost::asio::thread_pool pool(3);
    std::vector<DownloadItem> many;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i);
        write_file(tmp / name, name);
        // Every third file is good; the rest have the wrong digest.
        const bool good = i % 3 == 0;
        many.push_back({name, name.size(), sha1(good ? name : "other")});
    }
    auto sequential = many;
    keep_invalid_items(sequential, tmp.path());
    keep_invalid_items(many, tmp.path(), pool);
    ASSERT_EQ(many.size(), 133u);
    for (std::size_t i = 0; i < many.size(); ++i) EXPECT_EQ(many[i].path, sequential[i].path);
    EXPECT_EQ(many[0].path, "f1");
    EXPECT_EQ(many[1].path, "f2");
    EXPECT_EQ(many[2].path, "f4");
}

TEST(NeedsFullClientSync, EssentialsAndListBreadth) {
    TempDir tmp;
    const fs::path client = tmp / "c";
    ClientProfile profile;
    EXPECT_TRUE(needs_full_client_sync(profile, client));
    write_file(client / "minecraft.jar", "PK");
    fs::create_directories(client / "libraries");
    EXPECT_TRUE(needs_full_client_sync(profile, client));  // empty libraries
    write_file(client / "libraries" / "l.jar", "PK");
    struct Case {
        std::vector<std::string> update, verify;
        bool expected;
    };
    const Case cases[] = {
        {{"config/a.cfg"}, {}, true},
        {{"config/a.cfg", "mods"}, {}, false},
        {{"./mods"}, {}, true},
        {{"Mods"}, {}, true},
        {{}, {}, false},
        {{}, {"libraries/"}, false},
        {{"."}, {}, false},
        {{""}, {}, false},
    };
    for (const auto& c : cases) {
        profile.update = c.update;
        profile.updateVerify = c.verify;
        EXPECT_EQ(needs_full_client_sync(profile, client), c.expected)
            << (c.update.empty() ? "-" : c.update[0]);
    }
}

TEST(RemoveOrphans, DeepestFirstWholeFoldersOnlyAndLinksAsLinks) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    write_file(root / "shaderpacks" / "a.zip", "z");
    write_file(root / "shaderpacks" / ".unlisted", "z");
    write_file(root / "config" / "server.cfg", "keep");
    write_file(root / "config" / "old.cfg", "go");
    write_file(tmp / "outside" / "precious", "keep");
    fs::create_directory_symlink(tmp / "outside", root / "link");

    auto local = scan_local_dir(root, false);
    ASSERT_TRUE(local);
    const HashedDir server{{{"config", HashedEntry::dir({{"server.cfg", HashedEntry::file(4)}})}}};
    const TreeDiff diff =
        diff_hashed_dirs(server, *local, accept_by(build_update_filter({}, {}, {})));
    remove_orphans(root, diff.extra);
    EXPECT_FALSE(fs::exists(root / "shaderpacks"));
    EXPECT_FALSE(fs::exists(root / "config" / "old.cfg"));
    // A folder both sides have is cleaned, never removed as a whole.
    EXPECT_TRUE(fs::exists(root / "config" / "server.cfg"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_TRUE(fs::exists(tmp / "outside" / "precious"));

    testing::internal::CaptureStderr();
    remove_orphans(root, HashedDir{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RemovableExtra, ThePlayersOwnFilesStayInEveryClientSync) {
    const std::vector<std::string> player = {
        "saves/world/level.dat", "saves/odd\\name", "screenshots/s.png", "options.txt",
        "optionsshaders.txt", "servers.dat", "quorvane_keybinds.json", "logs/latest.log",
        "crash-reports/c.txt", "resourcepacks/p.zip", "shaderpacks/s.zip",
        // Nested under a player's name: kept too, even what looks like a cut-short download.
        "mods/saves/x", "config/logs/l.txt", "saves/world/level.dat.part-Ab12Cd"};
    const std::vector<std::string> others = {"notes/mine.txt",
                                             "mods/old.jar",
                                             "mods/odd\\name",
                                             "config/a.cfg",
                                             "minecraft.jar.part-Ab12Cd",
                                             "config/deep/b.cfg.part-Q1w2E3"};
    // What cut-short downloads left goes whatever the lists govern.
    const std::vector<std::string> leftovers = {"minecraft.jar.part-Ab12Cd",
                                                "config/deep/b.cfg.part-Q1w2E3"};
    const HashedDir server{{{"mods", HashedEntry::dir()},
                            {"config", HashedEntry::dir()},
                            {"minecraft.jar", HashedEntry::file(2)}}};
    struct Case {
        const char* name;
        UpdateFilter filter;
        OrphanRule rule;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        // Empty lists govern the whole folder: every extra entry but the player's goes.
        {"client, empty lists", build_update_filter({}, {}, {}), OrphanRule::client, others},
        {"client, narrow lists",
         build_update_filter({"mods"}, {}, {}),
         OrphanRule::client,
         {"mods/old.jar", "mods/odd\\name"}},
        // Loose entries the server does not know stay.
        {"full client sync",
         full_update_filter(),
         OrphanRule::full_client,
         {"mods/old.jar", "mods/odd\\name", "config/a.cfg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path root = tmp / "c";
        for (const auto& path : player) write_file(root / path, "x");
        for (const auto& path : others) write_file(root / path, "x");
        write_file(root / "minecraft.jar", "PK");
        FolderPlanOptions options;
        options.orphans = c.rule;
        auto plan = plan_folder_sync(server, root, c.filter, options);
        ASSERT_TRUE(plan) << plan.error().text();
        remove_orphans(root, plan->extra);
        for (const auto& path : player) EXPECT_TRUE(fs::exists(root / path)) << path;
        for (const auto& path : others) {
            const bool gone =
                std::find(c.gone.begin(), c.gone.end(), path) != c.gone.end() ||
                std::find(leftovers.begin(), leftovers.end(), path) != leftovers.end();
            EXPECT_EQ(fs::exists(root / path), !gone) << path;
        }
        // Folders both sides have are cleaned, never removed whole.
        EXPECT_TRUE(fs::is_directory(root / "mods"));
        EXPECT_TRUE(fs::is_directory(root / "config"));
        EXPECT_TRUE(fs::exists(root / "minecraft.jar"));
    }

    // The asset and Java folders hold nothing of the player's.
    const HashedDir extra{
        {{"saves", HashedEntry::dir({{"w", HashedEntry::file(1)}})}, {"x", HashedEntry::file(1)}}};
    EXPECT_EQ(removable_extra(extra, server, OrphanRule::every_extra), extra);
}

TEST(ClearDownloadPaths, NothingIsWrittenThroughALink) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    write_file(tmp / "outside" / "x.jar", "stale");
    fs::create_directories(root);
    fs::create_directory_symlink(tmp / "outside", root / "mods");
    fs::create_directory_symlink(tmp / "outside", root / "kept");
    const HashedDir server{{{"mods", HashedEntry::dir({{"x.jar", HashedEntry::file(3)}})},
                            {"kept", HashedEntry::dir({{"x.jar", HashedEntry::file(3)}})}}};

    // Governed by the filter: the link is due for removal and goes before the download.
    FolderPlanOptions options;
    auto plan = plan_folder_sync(server, root, build_update_filter({"mods"}, {}, {}), options);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(clear_download_paths(root, plan->fetch, plan->extra));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "mods")));
    EXPECT_TRUE(fs::exists(tmp / "outside" / "x.jar"));

    // Not governed (a repair checks it all the same): the sync stops before writing.
    std::vector<DownloadItem> through_kept = {{"kept/x.jar", 3, {}}};
    auto refused = clear_download_paths(root, through_kept, plan->extra);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("kept"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(root / "kept"));
}

TEST(FolderPlan, ALinkStaysUnlessTheServerNeedsItsPathAndNothingBehindItMatches) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    // The player's own mods elsewhere, one of them byte for byte the server's.
    write_file(tmp / "my-mods" / "x.jar", "PK x");
    write_file(tmp / "my-shaders" / "s.zip", "PK s");
    fs::create_directories(root);
    fs::create_directory_symlink(tmp / "my-mods", root / "mods");
    fs::create_directory_symlink(tmp / "my-shaders", root / "extras");
    const HashedDir server{
        {{"mods", HashedEntry::dir({{"x.jar", HashedEntry::file(4, sha1("PK x"))}})}}};

    for (const auto rule : {OrphanRule::every_extra, OrphanRule::client}) {
        FolderPlanOptions options;
        options.orphans = rule;
        auto plan = plan_folder_sync(server, root, build_update_filter({}, {}, {}), options);
        ASSERT_TRUE(plan) << plan.error().text();
        // What lies behind the link is the link target's: the server's file is fetched.
        ASSERT_EQ(plan->fetch.size(), 1u);
        EXPECT_EQ(plan->fetch[0].path, "mods/x.jar");
        EXPECT_EQ(sorted_paths(plan->extra), std::vector<std::string>{"mods"});

        ASSERT_TRUE(clear_download_paths(root, plan->fetch, plan->extra));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "mods")));
        EXPECT_TRUE(plan->extra.map.empty()) << "removed once, not again after the downloads";
        remove_orphans(root, plan->extra);
        EXPECT_TRUE(fs::is_symlink(root / "extras"));
        EXPECT_EQ(test::read_file(tmp / "my-mods" / "x.jar"), "PK x");
        EXPECT_EQ(test::read_file(tmp / "my-shaders" / "s.zip"), "PK s");
        fs::create_directory_symlink(tmp / "my-mods", root / "mods");
    }
}

TEST(RemoveOrphans, AnEntryThatChangedKindSinceTheScanStays) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    write_file(root / "mods", "a file where the server has a folder");
    write_file(root / "extra.cfg" / "inside", "a folder where the server has a file");
    auto local = scan_local_dir(root, false);
    ASSERT_TRUE(local);
    const HashedDir server{{{"mods", HashedEntry::dir({{"m.jar", HashedEntry::file(2)}})},
                            {"extra.cfg", HashedEntry::file(3)}}};
    const TreeDiff diff =
        diff_hashed_dirs(server, *local, accept_by(build_update_filter({}, {}, {})));
    // The downloads put the server's entries in place of the scanned ones.
    fs::remove(root / "mods");
    write_file(root / "mods" / "m.jar", "PK");
    fs::remove_all(root / "extra.cfg");
    write_file(root / "extra.cfg", "cfg");
    remove_orphans(root, diff.extra);
    EXPECT_EQ(test::read_file(root / "mods" / "m.jar"), "PK");
    EXPECT_EQ(test::read_file(root / "extra.cfg"), "cfg");
}

}  // namespace
}  // namespace quorvane::gravit
