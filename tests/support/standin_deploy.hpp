#pragma once
// A LaunchServer stand-in that publishes the stand-in game as a profile, and a data directory
// pointed at it: what PLAY needs end to end (client and asset folders, the launcher's runtime
// jars, the profile's Java runtime taken from the system).
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/launchserver_peer.hpp"

namespace quorvane::test {

// The published profile "Stand-in" (folder "standin", class-path mode, no server entries).
nlohmann::json standin_profile_json();

// The stand-in's web base, "https://127.0.0.1:<port>".
std::string standin_web_base(const LaunchServerPeer& peer);

// Serves `folder` as the LaunchServer directory `name` (options as the stand-in's
// "client_dir" control takes them).
void serve_client_dir(LaunchServerPeer& peer, const std::string& name,
                      const std::filesystem::path& folder,
                      nlohmann::json options = nlohmann::json::object());

// Lays out under `served` the client folder (the stand-in game with `script`) and the asset
// folder, serves them and the runtime jars, publishes the profile, and writes `config.json` into
// `data_dir` (plus `extra_config`) with the profile's Java runtime linked to the system's.
void publish_standin_game(LaunchServerPeer& peer, const std::filesystem::path& data_dir,
                          const std::filesystem::path& served,
                          const std::vector<std::string>& script,
                          const nlohmann::json& extra_config = nlohmann::json::object());

}  // namespace quorvane::test
