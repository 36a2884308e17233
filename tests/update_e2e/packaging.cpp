#include "packaging.hpp"

#include "support/child_process.hpp"

namespace quorvane::test {

std::filesystem::path make_package(const std::filesystem::path& program, const std::string& version,
                                   const std::filesystem::path& out) {
    const auto script = std::filesystem::path(QUORVANE_SOURCE_DIR) / "scripts" / "package.sh";
    // The script prints the package's path on its last line of output.
    ChildProcess child("/bin/bash", {.args = {script.string(), "--launcher", program.string(),
                                              "--version", version, "--out", out.string()}});
    const auto lines = child.read_all_lines(std::chrono::minutes(5));
    child.wait_exit(std::chrono::seconds(10));
    return lines.empty() ? std::filesystem::path() : std::filesystem::path(lines.back());
}

int install_package(const std::filesystem::path& package, const std::filesystem::path& prefix) {
    std::filesystem::create_directories(prefix);
    ChildProcess child("/bin/sh", {.args = {package.string(), "--prefix=" + prefix.string(),
                                            "--skip-license", "--exclude-subdir"},
                                   .capture_stdout = false});
    return child.wait_exit(std::chrono::minutes(2)).value_or(-1);
}

}  // namespace quorvane::test
