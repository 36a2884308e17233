// PLAY and repair at the edges of the player's data: a profile whose folders reach into another
// folder the launcher keeps is refused before any file is touched; a local entry of another kind
// than the server's ends as the server's file; names that differ only in invalid UTF-8 are never
// taken for one another; nothing outside the client folder is ever touched.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string world_file = "saves/My World/level.dat";
const std::string world_bytes("\x0a\x00\x00world", 8);

// Every entry under `folder` with a digest of its content (a link with its target), to see that
// nothing moved.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto rel = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            out[rel] = std::to_string(std::hash<std::string>{}(read_file(it->path())));
        } else {
            out[rel] = "/";
        }
    }
    return out;
}

class FolderEdges : public Deploy {
public:
    void SetUp() override {
        Deploy::SetUp();
        if (IsSkipped()) return;
        write_file(served / "standin" / "mods" / "server-mod.jar", "PK server mod");
        write_file(served / "standin" / "extra.cfg", "server's extra");
        write_file(served / "standin" / "config" / "server.cfg", "server's config");
        serve("standin", served / "standin");
    }

    path client() const { return data / "clients" / "standin"; }

    // The client as the server has it, with the player's world in it.
    void install_client() {
        fs::remove_all(client());
        fs::create_directories(client().parent_path());
        fs::copy(served / "standin", client(), fs::copy_options::recursive);
        write_file(client() / world_file, world_bytes);
    }

    json profile_with(const std::function<void(json&)>& change) const {
        json profile = standin_profile_json();
        change(profile);
        return profile;
    }

    // Runs PLAY (to the game's end) or repair and gives its answer.
    json play_or_repair(const std::string& command, Outcome* out = nullptr) {
        const bool play = command.starts_with("gravit_deploy");
        const Outcome o = run(command, true, play ? "game-stopped" : "");
        if (out) *out = o;
        return answer_of(o).value_or(json());
    }
};

TEST_F(FolderEdges, OverlappingFoldersAreRefusedBeforeAnyFileIsTouched) {
    const json nested = profile_with([](json& p) {
        p["uuid"] = "7c1e0d55-1111-4a2b-9c3d-0000000000d2";
        p["title"] = "Nested";
        p["dirName"] = "standin/saves";
    });
    struct Case {
        const char* name;
        json profiles;
        const char* command;
        std::string error;
    };
    const auto with_assets = [&](const char* asset_dir) {
        return json::array({profile_with([&](json& p) { p["assetDir"] = asset_dir; })});
    };
    const std::string nested_uuid = nested["uuid"];
    const Case cases[] = {
        {"asset folder is the client folder", with_assets("clients/standin"), "gravit_deploy {}",
         R"(Profile "Stand-in": its asset folder "clients/standin" overlaps the launcher's own "clients" in its data directory)"},
        {"asset folder holds every client", with_assets("clients"), "gravit_deploy {}",
         R"(its asset folder "clients" overlaps the launcher's own "clients")"},
        {"asset folder inside the worlds", with_assets("clients/standin/saves"), "gravit_repair {}",
         R"(its asset folder "clients/standin/saves" overlaps the launcher's own "clients")"},
        {"asset folder holds the Java runtimes", with_assets("java"), "gravit_deploy {}",
         R"(its asset folder "java" overlaps the launcher's own "java")"},
        {"client folder inside another profile's", json::array({standin_profile_json(), nested}),
         R"(gravit_deploy {"profileUuid":"7c1e0d55-1111-4a2b-9c3d-0000000000d2"})",
         R"(Profile "Nested": its client folder "standin/saves" overlaps the client folder "standin" of profile "Stand-in")"},
        {"client folder holding another profile's", json::array({standin_profile_json(), nested}),
         "gravit_repair {}",
         R"(Profile "Stand-in": its client folder "standin" overlaps the client folder "standin/saves" of profile "Nested")"},
        {"client folder inside a client already on disk", json::array({nested}), "gravit_deploy {}",
         R"(Profile "Nested": its client folder "standin/saves" lies inside the client folder "standin" already on disk)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install_client();
        serve("standin/saves", served / "standin");
        publish(c.profiles);
        const auto clients_before = snapshot(data / "clients");
        const auto java_before = snapshot(data / "java");

        const Outcome out = run(c.command);
        const json answer = answer_of(out).value_or(json());
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_NE(answer["error"].get<std::string>().find(c.error), std::string::npos)
            << answer["error"];
        EXPECT_TRUE(events_of(out, "game-running").empty());
        EXPECT_EQ(snapshot(data / "clients"), clients_before);
        EXPECT_EQ(snapshot(data / "java"), java_before);
        EXPECT_EQ(read_file(client() / world_file), world_bytes);
    }
}

TEST_F(FolderEdges, ProfilesOfOneClientFolderPlayEachInTurn) {
    const json twin = profile_with([](json& p) {
        p["uuid"] = "7c1e0d55-1111-4a2b-9c3d-0000000000d3";
        p["title"] = "Twin";
    });
    publish(json::array({standin_profile_json(), twin}));
    install_client();
    const std::string uuids[] = {standin_profile_json()["uuid"], twin["uuid"]};
    for (const std::string& uuid : uuids) {
        for (const char* command : {"gravit_deploy", "gravit_repair"}) {
            SCOPED_TRACE(uuid + " " + command);
            const json args = {{"profileUuid", uuid}};
            Outcome out;
            const json answer = play_or_repair(std::string(command) + " " + args.dump(), &out);
            ASSERT_EQ(answer, json::parse(R"({"ok":null})")) << out.stderr_text;
            EXPECT_EQ(read_file(client() / "mods" / "server-mod.jar"), "PK server mod");
            EXPECT_EQ(read_file(client() / world_file), world_bytes);
        }
    }
}

TEST_F(FolderEdges, ASiblingClientMovedToAnotherDiskLetsBothPlay) {
    const json a = profile_with([](json& p) {
        p["title"] = "Group A";
        p["dirName"] = "group/a";
    });
    const json b = profile_with([](json& p) {
        p["uuid"] = "7c1e0d55-1111-4a2b-9c3d-0000000000d4";
        p["title"] = "Group B";
        p["dirName"] = "group/b";
    });
    serve("group/a", served / "standin");
    serve("group/b", served / "standin");
    publish(json::array({a, b}));
    // The player moved client "a" to another disk and left a link in its place.
    const path moved = tmp / "other-disk" / "a";
    fs::create_directories(moved.parent_path());
    fs::copy(served / "standin", moved, fs::copy_options::recursive);
    write_file(moved / world_file, world_bytes);
    write_file(moved / "options.txt", "fov:1\n");
    fs::create_directories(data / "clients" / "group");
    fs::create_directory_symlink(moved, data / "clients" / "group" / "a");

    for (const json* profile : {&a, &b}) {
        for (const char* command : {"gravit_deploy", "gravit_repair"}) {
            const std::string title = (*profile)["title"];
            SCOPED_TRACE(title + " " + command);
            const json args = {{"profileUuid", (*profile)["uuid"]}};
            Outcome out;
            const json answer = play_or_repair(std::string(command) + " " + args.dump(), &out);
            ASSERT_EQ(answer, json::parse(R"({"ok":null})")) << out.stderr_text;
            EXPECT_TRUE(fs::is_symlink(data / "clients" / "group" / "a"));
            EXPECT_EQ(read_file(moved / world_file), world_bytes);
            // The launcher adds its language; the player's own settings stay.
            EXPECT_TRUE(read_file(moved / "options.txt").starts_with("fov:1\n"));
        }
    }
    EXPECT_EQ(read_file(data / "clients" / "group" / "b" / "mods" / "server-mod.jar"),
              "PK server mod");
}

TEST_F(FolderEdges, AClientFolderInsideAnOldClientOnDiskIsRefusedWithItsWorldsKept) {
    const path other_disk = tmp / "other-disk";
    const path retired = data / "clients" / "retired";
    const struct {
        const char* name;
        std::function<void()> arrange;
    } layouts[] = {
        {"the old client is a link to another disk",
         [&] {
             write_file(other_disk / "minecraft.jar", "PK old");
             write_file(other_disk / "options.txt", "fov:1");
             write_file(other_disk / "saves" / "My World" / "level.dat", world_bytes);
             write_file(other_disk / "saves" / "Second" / "level.dat", world_bytes);
             fs::create_directories(retired.parent_path());
             fs::create_directory_symlink(other_disk, retired);
         }},
        {"the old client holds folders only",
         [&] {
             write_file(retired / "saves" / "My World" / "level.dat", world_bytes);
             write_file(retired / "mods" / "x.jar", "PK x");
         }},
    };
    serve("retired/saves", served / "standin");
    publish(json::array({profile_with([](json& p) {
        p["title"] = "Retired";
        p["dirName"] = "retired/saves";
    })}));
    for (const auto& layout : layouts) {
        for (const char* command : {"gravit_deploy {}", "gravit_repair {}"}) {
            SCOPED_TRACE(std::string(layout.name) + ", " + command);
            fs::remove_all(data / "clients");
            fs::remove_all(other_disk);
            layout.arrange();
            const auto clients_before = snapshot(data / "clients");
            const auto other_before = snapshot(other_disk);

            const Outcome out = run(command);
            const json answer = answer_of(out).value_or(json());
            ASSERT_TRUE(answer.contains("error")) << answer.dump();
            EXPECT_EQ(answer["error"],
                      R"(WebSocket: Profile "Retired": its client folder "retired/saves" lies inside the client folder "retired" already on disk)");
            EXPECT_TRUE(events_of(out, "game-running").empty());
            EXPECT_EQ(snapshot(data / "clients"), clients_before);
            EXPECT_EQ(snapshot(other_disk), other_before);
        }
    }
}

TEST_F(FolderEdges, AJavaVersionInsideARuntimeChangesNoRuntime) {
    const path own_jdk = tmp / "players-jdk";
    write_file(own_jdk / "bin" / "java", "#!/bin/sh\n");
    write_file(own_jdk / "lib" / "modules", "the runtime's modules");
    write_file(own_jdk / "lib" / "libjvm-precious.so", "the runtime's VM");
    write_file(served / "17-lib" / "served.txt", "served under 17/lib");
    serve("17/lib", served / "17-lib");
    publish(json::array({profile_with([](json& p) { p["javaVersion"] = "17/lib"; })}));
    const struct {
        const char* name;
        std::function<void(const path& at)> place;
    } runtimes[] = {
        {"a runtime in the data folder",
         [&](const path& at) { fs::copy(own_jdk, at, fs::copy_options::recursive); }},
        {"a link to the player's own JDK",
         [&](const path& at) { fs::create_directory_symlink(own_jdk, at); }},
    };
    const auto own_before = snapshot(own_jdk);
    for (const auto& runtime : runtimes) {
        for (const char* command : {"gravit_repair {}", "gravit_deploy {}"}) {
            SCOPED_TRACE(std::string(runtime.name) + ", " + command);
            install_client();
            fs::remove_all(data / "java" / "17");
            runtime.place(data / "java" / "17");
            const auto java_before = snapshot(data / "java");

            const Outcome out = run(command);
            EXPECT_EQ(answer_of(out).value_or(json()),
                      (json{{"error", R"(Launch: Java version "17/lib" is not a plain folder name)"}}));
            EXPECT_TRUE(events_of(out, "game-running").empty());
            EXPECT_EQ(snapshot(data / "java"), java_before);
            EXPECT_EQ(snapshot(own_jdk), own_before);
            EXPECT_EQ(read_file(client() / world_file), world_bytes);
        }
    }
}

TEST_F(FolderEdges, EntriesOfAnotherKindEndAsTheServersFiles) {
    const path outside = tmp / "player-elsewhere";
    write_file(outside / "my-mods" / "mine.jar", "PK the player's own mod");
    struct Arrangement {
        const char* name;
        const char* replaced;  // the server's entry that gives way to another kind
        std::function<void(const path& at)> place;
    };
    const Arrangement arrangements[] = {
        {"mods is a file", "mods", [](const path& at) { write_file(at, "a file, not a folder"); }},
        {"mods links to the player's own mods", "mods",
         [&](const path& at) { fs::create_directory_symlink(outside / "my-mods", at); }},
        {"extra.cfg is a folder", "extra.cfg",
         [](const path& at) { write_file(at / "inside.txt", "in the way"); }},
    };
    const std::pair<const char*, json> lists[] = {
        {"empty lists", json::array()},
        {"lists naming them", {"mods", "extra.cfg", "libraries", "minecraft.jar"}},
    };
    const auto outside_before = snapshot(outside);
    for (const auto& [list_name, update] : lists) {
        publish(json::array({profile_with([&](json& p) { p["update"] = update; })}));
        for (const char* command : {"gravit_deploy {}", "gravit_repair {}"}) {
            for (const auto& a : arrangements) {
                SCOPED_TRACE(std::string(list_name) + ", " + command + ", " + a.name);
                install_client();
                fs::remove_all(client() / a.replaced);
                a.place(client() / a.replaced);

                Outcome out;
                const json answer = play_or_repair(command, &out);
                ASSERT_EQ(answer, json::parse(R"({"ok":null})")) << out.stderr_text;
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(client() / "mods")));
                EXPECT_EQ(read_file(client() / "mods" / "server-mod.jar"), "PK server mod");
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(client() / "extra.cfg")));
                EXPECT_EQ(read_file(client() / "extra.cfg"), "server's extra");
                EXPECT_EQ(read_file(client() / world_file), world_bytes);
                EXPECT_EQ(snapshot(outside), outside_before);
            }
        }
    }
}

TEST_F(FolderEdges, NamesThatDifferOnlyInInvalidUtf8AreNeverConfused) {
    const path outside = tmp / "player-elsewhere";
    write_file(outside / "precious.txt", "the player's");
    // A real folder whose name is not UTF-8, and a link whose name is that name read lossily.
    const std::string raw = "g\xff";
    const std::string lossy = "g\xEF\xBF\xBD";
    for (const char* command : {"gravit_deploy {}", "gravit_repair {}"}) {
        SCOPED_TRACE(command);
        install_client();
        write_file(client() / "config" / raw / "precious.txt", "dropped by the server");
        fs::create_directory_symlink(outside, client() / "config" / lossy);

        Outcome out;
        const json answer = play_or_repair(command, &out);
        ASSERT_EQ(answer, json::parse(R"({"ok":null})")) << out.stderr_text;
        // The folder the server does not list goes; the link stays a link, its target whole.
        EXPECT_FALSE(fs::exists(fs::symlink_status(client() / "config" / raw)));
        EXPECT_TRUE(fs::is_symlink(client() / "config" / lossy));
        EXPECT_EQ(read_file(outside / "precious.txt"), "the player's");
        EXPECT_EQ(read_file(client() / "config" / "server.cfg"), "server's config");
    }
}

}  // namespace
}  // namespace quorvane::test
