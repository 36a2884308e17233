// A profile's folders against the other folders the launcher keeps, and the check that ends a
// sync stage: the server's files in place.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "config/data_dir.hpp"
#include "config/launcher_config.hpp"
#include "deploy/failure_record.hpp"
#include "discord/discord_log.hpp"
#include "game_process/game_pid.hpp"
#include "gravit/download/early_download.hpp"
#include "gravit/sync/folder_overlap.hpp"
#include "gravit/sync/placed_files.hpp"
#include "platform/paths.hpp"
#include "platform/update_files.hpp"
#include "self_update/update_state.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::gravit {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

ClientProfile profile(std::string uuid, std::string title, std::string dir) {
    ClientProfile p;
    p.uuid = std::move(uuid);
    p.title = std::move(title);
    p.dirName = std::move(dir);
    return p;
}

TEST(LauncherEntries, EveryNameTheLauncherWritesInItsDataDirectory) {
    // The names their writers define, so that a renamed file cannot slip out of the list.
    const std::string_view names[] = {config::config_file_name,
                                      game_process::game_pid_file_name,
                                      deploy::last_deploy_error_file,
                                      discord::discord_log_name,
                                      self_update::update_state_name,
                                      self_update::pending_update_name,
                                      config::legacy_marker_name,
                                      platform::launcher_executable_name(),
                                      platform::restart_script_name(),
                                      "clients",
                                      "java"};
    for (auto name : names) EXPECT_TRUE(config::is_launcher_entry(name)) << name;
    EXPECT_TRUE(config::is_launcher_entry(fmt::format("{}123-0", staging_folder_prefix)));
    for (auto name : {"assets", "assets-1.20", "Clients", "javas", "mods"}) {
        EXPECT_FALSE(config::is_launcher_entry(name)) << name;
    }
}

TEST(CheckAssetFolder, NeverOverlapsTheLaunchersOwnFolders) {
    const ClientProfile p = profile("u1", "Stand-in", "standin");
    for (const char* allowed : {"", "assets", "assets/1.20", "shared-assets"}) {
        EXPECT_TRUE(check_asset_folder(p, allowed)) << allowed;
    }
    struct Case {
        const char* asset_dir;
        const char* text;
    };
    const Case refused[] = {
        {"clients/standin",
         R"(WebSocket: Profile "Stand-in": its asset folder "clients/standin" overlaps the launcher's own "clients" in its data directory)"},
        {"clients", R"(its asset folder "clients" overlaps the launcher's own "clients")"},
        {"clients/standin/saves",
         R"("clients/standin/saves" overlaps the launcher's own "clients")"},
        {"java/17", R"(its asset folder "java/17" overlaps the launcher's own "java")"},
        {"runtime", R"(overlaps the launcher's own "runtime")"},
        {"config.json", R"(overlaps the launcher's own "config.json")"},
    };
    for (const auto& c : refused) {
        auto checked = check_asset_folder(p, c.asset_dir);
        ASSERT_FALSE(checked) << c.asset_dir;
        EXPECT_NE(checked.error().text().find(c.text), std::string::npos) << checked.error().text();
    }
}

TEST(CheckClientFolder, NeverOverlapsAnotherProfilesClient) {
    TempDir tmp;
    const fs::path clients = tmp / "clients";
    // A former profile's client, no longer published: files at its top.
    write_file(clients / "old" / "minecraft.jar", "PK");
    // Folders the launcher made on the way to nested client folders: folders alone.
    write_file(clients / "group" / "a" / "minecraft.jar", "PK");
    fs::create_directories(clients / "group" / ".hidden-file-is-no-file-of-a-client");
    write_file(clients / "group" / ".cache", "x");
    // Old clients that hold no file at their top: one moved to another disk behind a link, one
    // left with worlds and mods alone.
    write_file(tmp / "other-disk" / "saves" / "w" / "level.dat", "world");
    fs::create_directory_symlink(tmp / "other-disk", clients / "moved");
    write_file(clients / "worlds-only" / "saves" / "w" / "level.dat", "world");
    write_file(clients / "worlds-only" / "mods" / "x.jar", "PK");
    // A group whose client "a" the player moved to another disk; beside it, groups holding a
    // link to a file and a dangling link.
    write_file(tmp / "third-disk" / "minecraft.jar", "PK");
    fs::create_directories(clients / "moved-group");
    fs::create_directory_symlink(tmp / "third-disk", clients / "moved-group" / "a");
    fs::create_directories(clients / "linked-file");
    fs::create_symlink(tmp / "third-disk" / "minecraft.jar",
                       clients / "linked-file" / "minecraft.jar");
    fs::create_directories(clients / "dangling");
    fs::create_symlink(tmp / "nowhere", clients / "dangling" / "gone");

    const std::vector<ClientProfile> published = {
        profile("u1", "Stand-in", "standin"), profile("u2", "Nested", "standin/saves"),
        profile("u3", "Group A", "group/a"), profile("u4", "Group B", "group/b"),
        profile("u5", "Titled", ""), profile("u13", "Moved A", "moved-group/a"),
        profile("u14", "Moved B", "moved-group/b")};
    struct Case {
        ClientProfile self;
        const char* error;  // none: allowed
    };
    const Case cases[] = {
        {profile("u1", "Stand-in", "standin"),
         R"(Profile "Stand-in": its client folder "standin" overlaps the client folder "standin/saves" of profile "Nested")"},
        {profile("u2", "Nested", "standin/saves"),
         R"(its client folder "standin/saves" overlaps the client folder "standin" of profile "Stand-in")"},
        {profile("u3", "Group A", "group/a"), nullptr},
        {profile("u4", "Group B", "group/b"), nullptr},
        // A folder named by the title of another profile is that profile's; sharing it is
        // sharing the LaunchServer's one directory.
        {profile("u6", "Other", "Titled"), nullptr},
        {profile("u9", "Stand-in again", "standin"),
         R"(its client folder "standin" overlaps the client folder "standin/saves" of profile "Nested")"},
        {profile("u10", "Titled inside", "Titled/x"),
         R"(its client folder "Titled/x" overlaps the client folder "Titled" of profile "Titled")"},
        {profile("u11", "Moved", "moved/saves"),
         R"(its client folder "moved/saves" lies inside the client folder "moved" already on disk)"},
        {profile("u12", "Worlds", "worlds-only/saves"),
         R"(its client folder "worlds-only/saves" lies inside the client folder "worlds-only" already on disk)"},
        {profile("u7", "Inside old", "old/inner"),
         R"(Profile "Inside old": its client folder "old/inner" lies inside the client folder "old" already on disk)"},
        {profile("u8", "Fresh", "fresh/deep/er"), nullptr},
        {profile("u13", "Moved A", "moved-group/a"), nullptr},
        {profile("u14", "Moved B", "moved-group/b"), nullptr},
        {profile("u15", "Beside a linked file", "linked-file/x"),
         R"(its client folder "linked-file/x" lies inside the client folder "linked-file" already on disk)"},
        {profile("u16", "Beside a dangling link", "dangling/x"),
         R"(its client folder "dangling/x" lies inside the client folder "dangling" already on disk)"},
        {profile("u1", "Same uuid is the profile itself", "standin/saves/x"),
         R"(overlaps the client folder "standin/saves" of profile "Nested")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.self.title);
        auto checked = check_client_folder(c.self, c.self.dirName, published, clients);
        if (!c.error) {
            EXPECT_TRUE(checked) << checked.error().text();
            continue;
        }
        ASSERT_FALSE(checked);
        EXPECT_NE(checked.error().text().find(c.error), std::string::npos)
            << checked.error().text();
    }
}

TEST(RequirePlacedFiles, EveryListedFileARegularFileReachedThroughFolders) {
    TempDir tmp;
    const fs::path root = tmp / "c";
    write_file(root / "mods" / "a.jar", "PK");
    write_file(root / "extra.cfg" / "inside", "a folder where a file belongs");
    write_file(tmp / "outside" / "b.jar", "PK");
    fs::create_directory_symlink(tmp / "outside", root / "linked");
    fs::create_symlink(tmp / "outside" / "b.jar", root / "c.jar");

    EXPECT_TRUE(require_placed_files(root, "standin", {{"mods/a.jar", 2, {}}}));
    struct Case {
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"mods/missing.jar",
         "IO: the sync of standin did not complete: mods/missing.jar is missing"},
        {"extra.cfg", "IO: the sync of standin did not complete: extra.cfg is not a regular file"},
        {"linked/b.jar", "linked/b.jar is missing"},
        {"c.jar", "c.jar is not a regular file"},
    };
    for (const auto& c : cases) {
        auto checked =
            require_placed_files(root, "standin", {{"mods/a.jar", 2, {}}, {c.path, 2, {}}});
        ASSERT_FALSE(checked) << c.path;
        EXPECT_NE(checked.error().text().find(c.text), std::string::npos) << checked.error().text();
    }
}

}  // namespace
}  // namespace quorvane::gravit
