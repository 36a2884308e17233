// The player's own files in the client folder survive PLAY and repair whatever lists govern the
// folder, while a mod the server dropped goes; local names no server could list never stop PLAY.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What a player leaves in the client folder, byte for byte.
const std::map<std::string, std::string> player_files = {
    {"saves/My World/level.dat", std::string("\x0a\x00\x00world", 8)},
    {"saves/My World/region/r.0.0.mca", std::string(4096, '\x01')},
    {"saves/My World/odd\\name.dat", "kept"},
    {"screenshots/2026-12-01_20.00.00.png", "\x89PNG shot"},
    {"resourcepacks/Faithful.zip", "PK pack"},
    {"shaderpacks/Soft Shadows.zip", "PK shaders"},
    {"options.txt", "version:3465\nlang:ru_ru\nrenderDistance:7\nfov:0.25\n"},
    {"optionsof.txt", "ofFogType:3\n"},
    {"logs/2026-12-01-1.log.gz", "\x1f\x8b old log"},
    {"crash-reports/crash-2026-12-01_20.05.00-client.txt", "---- Minecraft Crash Report ----"},
};

class PlayerFiles : public Deploy {
public:
    void SetUp() override {
        Deploy::SetUp();
        if (IsSkipped()) return;
        // The server governs a mods folder of its own.
        write_file(served / "standin" / "mods" / "server-mod.jar", "PK server mod");
        serve("standin", served / "standin");
    }

    path client() const { return data / "clients" / "standin"; }

    void place_files() {
        for (const auto& [name, bytes] : player_files) write_file(client() / name, bytes);
        write_file(client() / "mods" / "dropped-mod.jar", "PK dropped");
        write_file(client() / "mods" / "odd\\name.jar", "PK odd");
    }

    void expect_kept_and_cleaned(const std::string& after) {
        SCOPED_TRACE(after);
        for (const auto& [name, bytes] : player_files) {
            EXPECT_EQ(read_file(client() / name), bytes) << name;
        }
        EXPECT_FALSE(fs::exists(client() / "mods" / "dropped-mod.jar"));
        EXPECT_FALSE(fs::exists(client() / "mods" / "odd\\name.jar"));
        // The folder both sides have stays, with the server's file in it.
        EXPECT_EQ(read_file(client() / "mods" / "server-mod.jar"), "PK server mod");
    }
};

TEST_F(PlayerFiles, SurviveEveryPlayAndRepairWhateverListsGovernTheFolder) {
    struct Case {
        const char* name;
        json update;
        bool full_sync;  // the lists name only narrow paths: every sync governs the whole folder
    };
    const Case cases[] = {
        {"empty lists", json::array(), false},
        {"lists of the server's folders", {"mods", "libraries", "minecraft.jar"}, false},
        {"lists too narrow", {"config/"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client());
        json profile = standin_profile_json();
        profile["update"] = c.update;
        publish(json::array({profile}));

        // The first PLAY finds no client (a full sync), the second the essentials in place.
        const std::pair<const char*, const char*> runs[] = {{"gravit_deploy {}", "game-stopped"},
                                                            {"gravit_deploy {}", "game-stopped"},
                                                            {"gravit_repair {}", ""}};
        bool first = true;
        for (const auto& [command, until] : runs) {
            place_files();
            const Outcome out = run(command, true, until);
            ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
            if (until[0] != '\0') {
                EXPECT_EQ(events_of(out, "game-running").size(), 1u);
            }
            const bool full =
                out.stderr_text.find("[gravit] full client sync for standin") != std::string::npos;
            EXPECT_EQ(full, first || c.full_sync) << out.stderr_text;
            expect_kept_and_cleaned(command);
            first = false;
        }
    }
}

}  // namespace
}  // namespace quorvane::test
