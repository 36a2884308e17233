// A client file its owner can no longer read (mode 000) is fetched again by repair, and the new
// file is one the game can read: it does not take over the old file's mode. A folder the sync
// cannot read or make ends PLAY and repair with the path to put right, within the data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <functional>

#include <nlohmann/json.hpp>

#include "common/os_error.hpp"
#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

using json = nlohmann::json;

TEST_F(Deploy, RepairLeavesAFileNobodyCouldReadReadableWithTheServersBytes) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const std::string server_mod = "PK the server's mod";
    write_file(served / "standin" / "mods" / "client-mod.jar", server_mod);
    serve("standin", served / "standin");
    const path client = data / "clients" / "standin";
    // Of the right size, so only their bytes can tell them apart.
    const std::pair<path, std::string> shut_out[] = {
        {client / "mods" / "client-mod.jar", std::string(server_mod.size(), 'x')},
        {client / "minecraft.jar", std::string(read_file(*standin_game_jar()).size(), 'x')},
    };
    for (const auto& [file, bytes] : shut_out) {
        write_file(file, bytes);
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    }
    const Outcome out = run("gravit_repair {}");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(read_file(client / "mods" / "client-mod.jar"), server_mod);
    EXPECT_EQ(read_file(client / "minecraft.jar"), read_file(*standin_game_jar()));
    for (const auto& [file, bytes] : shut_out) {
        EXPECT_EQ(::access(file.c_str(), R_OK | W_OK), 0) << file;
    }
}

TEST_F(Deploy, AFolderTheSyncCannotReadOrMakeIsNamedInTheFailure) {
    namespace fs = std::filesystem;
    const path saves = data / "clients" / "standin" / "saves";
    const struct {
        const char* name;
        bool needs_permissions;
        std::function<void()> arrange;
        std::function<void()> undo;
        std::string error;
    } cases[] = {
        {"the player's worlds shut (mode 000)", true,
         [&] {
             write_file(saves / "My World" / "level.dat", "world");
             ASSERT_EQ(::chmod(saves.c_str(), 0), 0);
         },
         [&] { ::chmod(saves.c_str(), 0755); },
         "IO: " + os_error_text(EACCES) + ": clients/standin/saves"},
        // The folder that shuts the way is named, not the one that could not be made below it.
        {"the clients folder shut (mode 000)", true,
         [&] {
             fs::create_directories(data / "clients");
             ASSERT_EQ(::chmod((data / "clients").c_str(), 0), 0);
         },
         [&] { ::chmod((data / "clients").c_str(), 0755); },
         "IO: " + os_error_text(EACCES) + ": clients"},
        {"the asset objects folder shut (mode 000)", true,
         [&] {
             // An index with one object, whose folder is made in the shut one.
             write_file(data / "assets" / "indexes" / "5.json",
                        R"({"objects":{"icon":{"hash":"2fd4e1c67a2d28fced849ee1bb76e7391b93eb12",)"
                        R"("size":43}}})");
             fs::create_directories(data / "assets" / "objects");
             ASSERT_EQ(::chmod((data / "assets" / "objects").c_str(), 0), 0);
         },
         [&] {
             ::chmod((data / "assets" / "objects").c_str(), 0755);
             fs::remove(data / "assets" / "indexes" / "5.json");
         },
         "IO: " + os_error_text(EACCES) + ": assets/objects"},
        {"a dangling link as the asset objects folder", false,
         [&] {
             fs::create_directories(data / "assets");
             fs::create_directory_symlink(tmp / "unplugged-disk", data / "assets" / "objects");
         },
         [] {}, "IO: " + os_error_text(EEXIST) + ": assets/objects"},
    };
    for (const auto& c : cases) {
        if (c.needs_permissions && ::geteuid() == 0) continue;  // permissions do not bind root
        for (const char* command : {"gravit_deploy {}", "gravit_repair {}"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            fs::remove(data / "last-deploy-error.txt");
            c.arrange();
            const Outcome out = run(command);
            c.undo();
            EXPECT_EQ(answer_of(out), (json{{"error", c.error}})) << out.stderr_text;
            if (std::string_view(command).starts_with("gravit_deploy")) {
                EXPECT_NE(read_file(data / "last-deploy-error.txt").find("\n" + c.error),
                          std::string::npos);
            }
            fs::remove_all(saves);
            fs::remove(data / "assets" / "objects");
        }
    }
}

}  // namespace
}  // namespace quorvane::test
