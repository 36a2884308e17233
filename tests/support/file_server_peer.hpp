#pragma once
// The fault-injecting file server (peers/fileserver) for one test, trusted through the test CA.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/controlled_peer.hpp"

namespace quorvane::test {

class FileServerPeer : public ControlledPeer {
public:
    // Serves the files of `root` (when given) under "/"; sets QUORVANE_EXTRA_CA_FILE.
    explicit FileServerPeer(const std::filesystem::path& root = {});

    // "https://127.0.0.1:<port><path>".
    std::string url(std::string_view path) const;
    // Serves `body` at `path`.
    void file(std::string_view path, std::string_view body);
    // Adds a fault for its "path" (see peers/fileserver/server.mjs for the kinds).
    void fault(nlohmann::json fault);
};

}  // namespace quorvane::test
