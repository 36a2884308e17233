#pragma once
// The deploy step that puts the launcher's runtime jars in the runtime folder:
// "launcher-runtime.jar" (fetched when missing or not a jar) and
// "quorvane-authlib-inline.jar" (fetched anew on every run), both from the LaunchServer.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Creates the runtime folder and fetches both jars from the web base's "/launchserver" path.
runtime::Task<LsResult<void>> ensure_launcher_runtime(runtime::asio::thread_pool& pool,
                                                      std::string web_base,
                                                      std::filesystem::path runtime_dir);

// Fetches `name` into `folder` from the first address that gives a jar, unless a jar is there
// already and `force` is off. A body is kept only when it starts like a jar, and only by
// replacing the file whole, so a failed fetch leaves the previous jar in place; the error of
// the last address is returned ("{name} from {address} is not a valid jar" for a body that is
// no jar), told after a failure of the player's disk or folders at an earlier address, which it
// never hides.
runtime::Task<LsResult<void>> download_runtime_jar(runtime::asio::thread_pool& pool,
                                                   std::filesystem::path folder, std::string name,
                                                   std::vector<std::string> addresses, bool force);

// Whether the file's first two bytes are "PK", the start of every zip record.
bool is_jar_file(const std::filesystem::path& path);

}  // namespace quorvane::gravit
