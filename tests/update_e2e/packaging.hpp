#pragma once
// The launcher's package made by scripts/package.sh and unpacked by its own installer, as a
// player's first install and the update runner do.
#include <filesystem>
#include <string>

namespace quorvane::test {

// Packs `program` as `version` into `out`; returns the package's path (empty when packing failed).
std::filesystem::path make_package(const std::filesystem::path& program, const std::string& version,
                                   const std::filesystem::path& out);

// Installs `package` into `prefix` with the installer's own options; its exit code, or -1.
int install_package(const std::filesystem::path& package, const std::filesystem::path& prefix);

}  // namespace quorvane::test
