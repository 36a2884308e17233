// End to end: the launcher's package built at two versions, the older one installed into a
// temporary data directory, the site API stand-in announcing the newer one. The installed
// launcher, started as a player would start it (a real window on the test display), downloads
// and verifies the newer package, hands over to the update runner and ends; the runner installs
// it, checks it, writes the menu shortcut and starts it with "--post-update".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/digest.hpp"
#include "packaging.hpp"
#include "support/child_process.hpp"
#include "support/peer_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace quorvane;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

// A generous bound so a broken update fails the test instead of hanging it; no speed is asserted.
constexpr auto patience = std::chrono::seconds(150);

// This user's processes whose program file is `exe`, with their command lines.
std::vector<std::pair<pid_t, std::string>> processes_of(const fs::path& exe) {
    std::vector<std::pair<pid_t, std::string>> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) != exe || ec) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out.emplace_back(static_cast<pid_t>(std::stol(name)), cmdline);
    }
    return out;
}

TEST(LauncherUpdate, InstalledLauncherUpdatesItselfToTheNewerPackage) {
    if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        GTEST_SKIP() << "needs the test display and session bus (scripts/test.sh provides them)";
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    test::TempDir root;
    const fs::path bin = QUORVANE_BINARY_DIR;
    const fs::path old_program = bin / "quorvane-launcher";
    const fs::path new_program = bin / "quorvane-launcher-next";

    // Both packages, by the packaging script.
    const fs::path old_package =
        test::make_package(old_program, QUORVANE_OLD_VERSION, root / "packages");
    const fs::path new_package =
        test::make_package(new_program, QUORVANE_NEW_VERSION, root / "packages");
    ASSERT_TRUE(fs::exists(old_package)) << old_package;
    ASSERT_TRUE(fs::exists(new_package)) << new_package;

    const fs::path appdata = root / "app data";
    const fs::path data_dir = appdata / "Project Quorvane";
    const fs::path installed = data_dir / "quorvane-launcher";
    ASSERT_EQ(test::install_package(old_package, data_dir), 0);
    ASSERT_TRUE(fs::exists(installed));

    // The manifest describes the program the newer package ships (stripped, unlike the build's).
    ASSERT_EQ(test::install_package(new_package, root / "shipped"), 0);
    const std::string new_bytes = read_file(root / "shipped" / "quorvane-launcher");
    ASSERT_FALSE(new_bytes.empty());

    test::PeerProcess site("site-api/server.mjs");
    const std::string base = fmt::format("https://127.0.0.1:{}", site.port());
    const std::string expected_exe = base64_encode(digest_of(DigestKind::Sha512, new_bytes));
    site.send({{"update",
                {{"installer", {{"path", "/downloads/setup.sh"}, {"file", new_package.string()}}},
                 {"manifest",
                  {{"version", QUORVANE_NEW_VERSION},
                   {"download_url", base + "/downloads/setup.sh"},
                   {"exe_bytes", new_bytes.size()},
                   {"exe_sha512", expected_exe},
                   {"installer_sha256",
                    hex_lower(digest_of(DigestKind::Sha256, read_file(new_package)))}}}}}});
    site.next_line();
    write_file(data_dir / "config.json",
               nlohmann::json({{"ram_gb", 4}, {"auth_api_url", base}}).dump(2));
    const fs::path menu = root / "xdg" / "applications";
    fs::create_directories(menu);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    const std::vector<std::string> env = {
        "LOCALAPPDATA=" + appdata.string(),
        "XDG_DATA_HOME=" + (root / "xdg").string(),
        "XDG_RUNTIME_DIR=" + (root / "run").string(),
        "QUORVANE_EXTRA_CA_FILE=" + (test::test_ca_dir() / "ca.pem").string(),
    };
    test::ChildProcess first(installed, {.env = env, .capture_stdout = false});

    // The old launcher ends by itself once the runner is on its way.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const fs::path log_path = data_dir / "updater.log";
    ASSERT_EQ(first.wait_exit(patience), 0) << read_file(log_path);

    std::vector<std::pair<pid_t, std::string>> started;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = fs::exists(log_path) ? read_file(log_path) : "";
        if (log.find("skipping update check (--post-update)") != std::string::npos &&
            log.find("] done updated=") != std::string::npos) {
            started = processes_of(installed);
            if (!started.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::string log = read_file(log_path);
    struct Cleanup {
        fs::path exe;
        ~Cleanup() {
            for (const auto& [pid, _] : processes_of(exe)) ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
        }
    } cleanup{installed};

    EXPECT_NE(
        log.find(fmt::format("ensure_launcher_updated start current={}", QUORVANE_OLD_VERSION)),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("installer SHA-256 ok"), std::string::npos) << log;
    EXPECT_NE(log.find("exiting for update runner"), std::string::npos) << log;
    EXPECT_NE(log.find("installed exe SHA-512 ok"), std::string::npos) << log;
    EXPECT_NE(log.find("done updated=True launched=True"), std::string::npos) << log;
    EXPECT_NE(log.find("skipping update check (--post-update)"), std::string::npos) << log;
    EXPECT_EQ(read_file(installed), new_bytes);
    ASSERT_EQ(started.size(), 1u) << log;
    EXPECT_EQ(started[0].second, installed.string() + '\0' + "--post-update" + '\0');

    ASSERT_TRUE(fs::exists(menu / "com.quorvane.launcher.desktop")) << log;
    const std::string shortcut = read_file(menu / "com.quorvane.launcher.desktop");
    EXPECT_NE(shortcut.find("Exec=\"" + installed.string() + "\"\n"), std::string::npos)
        << shortcut;
    EXPECT_NE(shortcut.find("Path=" + data_dir.string() + "\n"), std::string::npos) << shortcut;
    if (HasFailure()) std::cout << log;
}

}  // namespace
