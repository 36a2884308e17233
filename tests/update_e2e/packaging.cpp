#include "packaging.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "support/child_process.hpp"

namespace quorvane::test {
namespace {

std::string sh_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

std::filesystem::path make_package(const std::filesystem::path& program, const std::string& version,
                                   const std::filesystem::path& out) {
    const auto script = std::filesystem::path(QUORVANE_SOURCE_DIR) / "scripts" / "package.sh";
    return run_output(fmt::format("bash {} --launcher {} --version {} --out {} | tail -n1",
                                  sh_quoted(script.string()), sh_quoted(program.string()),
                                  sh_quoted(version), sh_quoted(out.string())));
}

int install_package(const std::filesystem::path& package, const std::filesystem::path& prefix) {
    std::filesystem::create_directories(prefix);
    ChildProcess child("/bin/sh", {.args = {package.string(), "--prefix=" + prefix.string(),
                                            "--skip-license", "--exclude-subdir"},
                                   .capture_stdout = false});
    return child.wait_exit(std::chrono::minutes(2)).value_or(-1);
}

}  // namespace quorvane::test
