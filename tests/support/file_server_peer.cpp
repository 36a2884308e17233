#include "support/file_server_peer.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "common/base64.hpp"

namespace quorvane::test {

namespace {
std::vector<std::string> root_args(const std::filesystem::path& root) {
    if (root.empty()) return {};
    return {"--root=" + root.string()};
}
}  // namespace

FileServerPeer::FileServerPeer(const std::filesystem::path& root)
    : ControlledPeer("fileserver/server.mjs", root_args(root)) {
    setenv("QUORVANE_EXTRA_CA_FILE", (test_ca_dir() / "ca.pem").c_str(), 1);
}

std::string FileServerPeer::url(std::string_view path) const {
    return fmt::format("https://127.0.0.1:{}{}", port(), path);
}

void FileServerPeer::file(std::string_view path, std::string_view body) {
    control({{"file", {{"path", path}, {"base64", base64_encode(body)}}}});
}

void FileServerPeer::fault(nlohmann::json fault) {
    control({{"fault", std::move(fault)}});
}

}  // namespace quorvane::test
