#include "support/standin_deploy.hpp"

#include "launch/launch_command.hpp"
#include "support/standin_game.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

json standin_profile_json() {
    return {{"uuid", "7c1e0d55-1111-4a2b-9c3d-0000000000d1"},
            {"title", "Stand-in"},
            {"dirName", "standin"},
            {"version", "1.20.1"},
            {"assetDir", "assets"},
            {"assetIndex", "5"},
            {"javaVersion", "17"},
            {"mainClass", std::string(standin_main_class)},
            {"classPath", {"minecraft.jar", std::string(launch::bootstrap_jar)}},
            {"servers", json::array()}};
}

std::string standin_web_base(const LaunchServerPeer& peer) {
    return "https" + peer.url("127.0.0.1", "").substr(3);
}

void serve_client_dir(LaunchServerPeer& peer, const std::string& name, const fs::path& folder,
                      json options) {
    options["name"] = name;
    options["path"] = folder.string();
    peer.control({{"client_dir", std::move(options)}});
}

void publish_standin_game(LaunchServerPeer& peer, const fs::path& data_dir, const fs::path& served,
                          const std::vector<std::string>& script, const json& extra_config) {
    const auto jar = standin_game_jar();
    const auto java_home = system_java_home();
    if (!jar || !java_home) throw std::runtime_error("the stand-in game needs a JDK");
    json config = {{"ram_gb", 2},
                   {"gravit_ws_url", peer.url()},
                   {"gravit_http_url", standin_web_base(peer)},
                   {"gravit_bearer_token", ""},
                   {"game_server_host", "127.0.0.1"}};
    config.update(extra_config);
    fs::create_directories(data_dir);
    write_file(data_dir / "config.json", config.dump(2));

    const fs::path client = served / "standin";
    const fs::path bootstrap = client / std::string(launch::bootstrap_jar);
    fs::create_directories(bootstrap.parent_path());
    fs::copy_file(*jar, client / "minecraft.jar", fs::copy_options::overwrite_existing);
    fs::copy_file(*jar, bootstrap, fs::copy_options::overwrite_existing);
    write_standin_script(client, script);
    write_file(served / "assets" / "indexes" / "5.json", R"({"objects":{}})");
    serve_client_dir(peer, "standin", client);
    serve_client_dir(peer, "assets", served / "assets");

    // The launcher's runtime jars: any jar will do for the stand-in game.
    const fs::path jars = served / "runtime-jars";
    fs::create_directories(jars);
    for (auto name : {launch::runtime_jar_name, launch::authlib_jar_name}) {
        fs::copy_file(*jar, jars / std::string(name), fs::copy_options::overwrite_existing);
    }
    peer.control({{"serve_dir", jars.string()}, {"prefix", "/launchserver/"}});

    // The profile's runtime is the system's (the runtime install has tests of its own).
    fs::create_directories(data_dir / "java");
    if (!fs::exists(data_dir / "java" / "17")) {
        fs::create_directory_symlink(*java_home, data_dir / "java" / "17");
    }
    peer.control({{"profiles", json::array({standin_profile_json()})}});
}

}  // namespace quorvane::test
