#pragma once
// Shared set-up of the Java install and runtime-jar tests: the stand-in LaunchServer's web base
// serving a folder, the stand-in Adoptium API, the fixture archives, a runtime to run tasks on.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "shared/deploy_progress.hpp"
#include "support/controlled_peer.hpp"
#include "support/launchserver_peer.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

// The small stand-in runtimes of tests/data/java_runtime/make_bundles.py.
const std::filesystem::path& bundle_fixtures();
// The real runtime of tests/data/java_runtime/pack_jre.py (jlink of the system's JDK).
const std::filesystem::path& real_jre_fixtures();

// peers/adoptium: the Adoptium API stand-in serving the archives of a folder.
class AdoptiumPeer : public ControlledPeer {
public:
    explicit AdoptiumPeer(const std::filesystem::path& runtimes);
    std::string base() const;
};

class RuntimeFilesTest : public testing::Test {
protected:
    RuntimeFilesTest();

    // The LaunchServer web base, with a trailing "/" that the steps drop.
    std::string web_base() const;
    // Serves `content` at `path` of the web base (a file under the served folder).
    void serve(const std::string& path, std::string_view content);
    // The paths the LaunchServer's web base was asked for since the last call.
    std::vector<std::string> web_requests();

    runtime::Runtime rt{2};
    LaunchServerPeer ls;
    TempDir tmp;
    std::filesystem::path web = tmp / "web";
};

// The standard output and error of `program arg`, and its exit status.
struct RunOutput {
    int status = -1;
    std::string output;
};
RunOutput run_program(const std::filesystem::path& program, const std::string& arg);

}  // namespace quorvane::test
