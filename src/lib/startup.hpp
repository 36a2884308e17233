#pragma once
// The start-up steps that do not need the window: folders, clean-ups, the two configuration
// loads and the managed state. The headless command runner builds its state with the same steps.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "discord/presence.hpp"
#include "lib/app_state.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::lib {

inline constexpr std::string_view jre_staging_prefix = ".jre-staging-";

// Migrates the older layout, then creates the data directory and "clients", "assets", "java",
// "runtime" and "avatars" in it; failures are ignored. Answers the data directory.
std::filesystem::path prepare_data_dir();

// Removes every folder in `<data_dir>/java` whose name begins with ".jre-staging-", except those
// whose process id (".jre-staging-<pid>-<n>") is a running launcher; failures are ignored.
void remove_jre_staging(const std::filesystem::path& data_dir);

// Removes every folder in `<data_dir>` whose name begins with ".deploy-staging-" (downloads a
// deploy started ahead of their steps and did not finish), except those of a running launcher
// as above; failures are ignored.
void remove_deploy_staging(const std::filesystem::path& data_dir);

// The first configuration load: only a non-blank `discord_client_id` is kept; errors dropped.
std::optional<std::string> configured_discord_id(const std::filesystem::path& data_dir);

// The second configuration load (defaults on any error), the system credential store, the
// LaunchServer client built from both without connecting, and the running game from `game.pid`.
std::shared_ptr<AppState> build_app_state(runtime::Runtime& runtime);

}  // namespace quorvane::lib
