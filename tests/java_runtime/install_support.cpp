#include "java_runtime/install_support.hpp"

#include <sys/wait.h>
#include <cstdio>

#include "support/fixture_cache.hpp"

namespace quorvane::test {

namespace fs = std::filesystem;

const fs::path& bundle_fixtures() {
    static const fs::path dir =
        cached_fixture("java-bundles", fs::path(QUORVANE_TEST_DATA_DIR) / "make_bundles.py");
    return dir;
}

const fs::path& real_jre_fixtures() {
    static const fs::path dir =
        cached_fixture("java-runtime", fs::path(QUORVANE_TEST_DATA_DIR) / "pack_jre.py");
    return dir;
}

AdoptiumPeer::AdoptiumPeer(const fs::path& runtimes)
    : ControlledPeer("adoptium/server.mjs", {"--runtimes=" + runtimes.string()}) {}

std::string AdoptiumPeer::base() const {
    return "https://127.0.0.1:" + std::to_string(port());
}

RuntimeFilesTest::RuntimeFilesTest() {
    fs::create_directories(web);
    ls.control({{"serve_dir", web.string()}, {"prefix", "/"}});
}

std::string RuntimeFilesTest::web_base() const {
    return "https://127.0.0.1:" + std::to_string(ls.port()) + "/";
}

void RuntimeFilesTest::serve(const std::string& path, std::string_view content) {
    write_file(web / path, content);
}

std::vector<std::string> RuntimeFilesTest::web_requests() {
    // The acknowledgement comes after the records of every request already answered.
    ls.control(nlohmann::json::object());
    std::vector<std::string> paths;
    for (const auto& record : ls.drain("http")) paths.push_back(record.at("path"));
    return paths;
}

RunOutput run_program(const fs::path& program, const std::string& arg) {
    std::string cmd = "'" + program.string() + "' " + arg + " 2>&1";
    RunOutput out;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.output.append(buf, n);
    int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace quorvane::test
