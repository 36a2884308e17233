#pragma once
// The deploy step that makes sure a profile's java folder holds a Java runtime: when its
// executable is missing, a runtime archive is downloaded (the LaunchServer's bundle first, then
// the Adoptium API), unpacked into a staging folder of its own and put in place whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"
#include "shared/deploy_progress.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// Receives the "deploy-progress" reports of the step.
using JavaProgressFn = std::function<void(const DeployProgress&)>;

// What the step needs from the layers above.
struct JavaInstallEnv {
    // The pool for blocking work: the unpacking and the moves and copies of files.
    runtime::asio::thread_pool* pool = nullptr;
    // The Adoptium API base (the launcher passes its build setting).
    std::string adoptium_base;
    JavaProgressFn progress;
};

// "{web base without trailing "/"}/{version}/jre-bundle.zip".
std::string jre_bundle_url(std::string_view web_base, std::string_view version);
// "{Adoptium base}/v3/binary/latest/{version}/ga/{os}/{arch}/jre/hotspot/normal/eclipse".
std::string adoptium_jre_url(std::string_view adoptium_base, std::string_view version);

// Succeeds at once when the java folder holds its executable; otherwise installs a runtime
// there. Once the Adoptium download is tried, the LaunchServer bundle's failure is reported
// only when it was one of the player's disk or folders (told before Adoptium's failure); a
// runtime still missing after both is `LaunchServerError::Launch`. A version that is not one
// plain folder name ("..", "a/b", ...) is refused before anything is made or fetched.
runtime::Task<LsResult<void>> ensure_java(JavaInstallEnv env, std::string web_base,
                                          std::string version, std::filesystem::path java_dir);

// One download of a runtime archive from `address`, unpacked and put in place as `java_dir`.
runtime::Task<LsResult<void>> download_jre(JavaInstallEnv env, std::string address,
                                           std::filesystem::path java_dir);

// Sends the one "update_java" report of an archive download (a total of 0 counts as 1); a
// throwing receiver is ignored.
void emit_java_progress(const JavaProgressFn& progress, std::string file, std::uint64_t current,
                        std::uint64_t total, std::uint64_t speed);

}  // namespace quorvane::gravit
