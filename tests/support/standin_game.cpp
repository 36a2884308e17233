#include "support/standin_game.hpp"

#include <stdexcept>

#include "launch/launch_command.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

namespace fs = std::filesystem;

std::optional<fs::path> standin_game_jar() {
    const fs::path jar =
        fs::path(QUORVANE_BINARY_DIR) / "standin-game" / "quorvane-standin-game.jar";
    if (fs::exists(jar)) return jar;
    return std::nullopt;
}

std::optional<fs::path> system_java_home() {
    std::error_code ec;
    const fs::path java = fs::canonical("/usr/bin/java", ec);
    if (ec) return std::nullopt;
    return java.parent_path().parent_path();
}

StandinClient make_standin_client(const fs::path& data_dir) {
    const auto jar = standin_game_jar();
    const auto home = system_java_home();
    if (!jar || !home) throw std::runtime_error("the stand-in game needs a JDK");
    gravit::ClientProfile profile;
    profile.uuid = "7c1e0d55-1111-4a2b-9c3d-000000000001";
    profile.title = "Stand-in";
    profile.dirName = "standin";
    profile.version = "1.20.1";
    profile.assetDir = "assets";
    profile.assetIndex = "5";
    profile.javaVersion = "17";
    profile.mainClass = std::string(standin_main_class);
    profile.classPath = {"minecraft.jar", std::string(launch::bootstrap_jar)};
    profile.servers = {{"Local", "127.0.0.1", 25565}};
    auto dirs = launch::launch_dirs(data_dir, profile);
    fs::create_directories(dirs.client);
    fs::copy_file(*jar, dirs.client / "minecraft.jar", fs::copy_options::overwrite_existing);
    const fs::path bootstrap = launch::join_unix_path(dirs.client, launch::bootstrap_jar);
    fs::create_directories(bootstrap.parent_path());
    fs::copy_file(*jar, bootstrap, fs::copy_options::overwrite_existing);
    write_file(dirs.assets / "indexes" / "5.json", R"({"objects":{}})");
    fs::create_directories(dirs.java.parent_path());
    if (!fs::exists(dirs.java)) fs::create_directory_symlink(*home, dirs.java);
    return {std::move(profile), std::move(dirs)};
}

void write_standin_script(const fs::path& client_dir, const std::vector<std::string>& steps) {
    std::string text;
    for (const auto& s : steps) text += s + "\n";
    write_file(client_dir / "standin-script.txt", text);
}

std::vector<std::string> read_nul_list(const fs::path& file) {
    const std::string text = read_file(file);
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

UserSession standin_session() {
    UserSession s;
    s.username = "Steve";
    s.uuid = "0d6e0f4c-5a3b-4e2f-9c1d-7b8a6f5e4d3c";
    s.accessToken = "session-token-5f2a";
    s.authId = "std";
    s.oauth = OAuthToken{"oauth-token-9b1c", std::string("refresh-token-3d4e"), 3600, std::nullopt};
    return s;
}

}  // namespace quorvane::test
