#pragma once
// The stand-in game (peers/standin-game) on the system's Java runtime: a data directory with one
// class-path client of it, ready for the launch and the watch.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravit/profile/client_profile.hpp"
#include "launch/launch_dirs.hpp"
#include "shared/user_session.hpp"

namespace quorvane::test {

inline constexpr std::string_view standin_main_class = "com.quorvane.standin.StandInGame";

// The jar the build made; none when no JDK was there to build it.
std::optional<std::filesystem::path> standin_game_jar();
// The installation folder of the system's Java runtime (the one `java` on PATH belongs to).
std::optional<std::filesystem::path> system_java_home();

struct StandinClient {
    gravit::ClientProfile profile;
    launch::LaunchDirs dirs;
};

// Lays out a client "standin" in `data_dir`: the stand-in jar as minecraft.jar, the bootstrap
// launcher jar, the asset index, and the profile's java folder pointing at the system runtime.
StandinClient make_standin_client(const std::filesystem::path& data_dir);

// The stand-in game's script (see StandInGame.java) for its next start.
void write_standin_script(const std::filesystem::path& client_dir,
                          const std::vector<std::string>& steps);
// A list the stand-in game recorded: items ended by NUL bytes.
std::vector<std::string> read_nul_list(const std::filesystem::path& file);

// A signed-in player with an OAuth pair.
UserSession standin_session();

}  // namespace quorvane::test
