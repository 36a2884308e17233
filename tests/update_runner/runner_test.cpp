// The update runner script executed for real (sh) in a temporary home with stand-in installers:
// a successful update, an installer that fails, an installed file with the wrong digest, and
// paths holding a quote, blanks, "$" and a backquote. Only launcher processes of the installed or
// old program file are ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "common/base64.hpp"
#include "common/digest.hpp"
#include "platform/shortcuts.hpp"
#include "platform/update_runner.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace quorvane;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

// A program run to its end; its exit code (none when it outlives the limit).
std::optional<int> run_to_end(const fs::path& program, std::vector<std::string> args) {
    test::ChildProcess child(program, {.args = std::move(args), .capture_stdout = false});
    return child.wait_exit(std::chrono::minutes(3));
}

std::string exe_digest(const std::string& bytes) {
    return base64_encode(digest_of(DigestKind::Sha512, bytes));
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        // Launchers the runner starts in sessions of their own come back to this process when
        // their parent ends, so none is left behind as a zombie.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        data_dir = root.path() / "da't$a `x` dir";
        fs::create_directories(data_dir);
        fs::create_directories(root / "home" / ".local" / "share" / "applications");
        record = root / "record.txt";
        ::setenv("QUORVANE_STANDIN_RECORD", record.c_str(), 1);
        standin = read_file(QUORVANE_STANDIN_LAUNCHER);
        installer = root / "in'staller $x.sh";
        values.log = data_dir / "updater.log";
        values.installer = installer;
        values.install_dir = data_dir;
        values.product_exe = data_dir / "quorvane-launcher";
        values.backup_exe = data_dir / "backup" / "quorvane-launcher";
        values.old_exe = root / "old" / "quorvane-launcher";
        values.restart_script = data_dir / "restart-launcher.sh";
        values.restart_text = platform::restart_script_text(values.product_exe, data_dir);
        values.menu_shortcut =
            root / "home" / ".local" / "share" / "applications" / "com.quorvane.launcher.desktop";
        values.desktop_shortcut =
            root / "home" / "Desktop" / "com.quorvane.launcher.desktop";  // no folder
        values.shortcut_text = platform::launcher_shortcut_text(values.product_exe, data_dir);
        // The launcher that wrote the script has already ended.
        test::ChildProcess gone("/bin/true", {.capture_stdout = false});
        values.pid_to_wait = static_cast<std::uint32_t>(gone.pid());
        gone.wait_exit(std::chrono::seconds(10));
    }
    void TearDown() override {
        for (pid_t pid : started_launchers()) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::unsetenv("QUORVANE_STANDIN_RECORD");
    }

    // A stand-in installer: installs `product` with `mode` (or fails with `exit_code`).
    void make_installer(const std::string& product, int exit_code = 0,
                        std::string_view mode = "0755") {
        write_file(root / "payload", product);
        write_file(
            installer,
            fmt::format(
                "#!/bin/sh\nfor a; do case \"$a\" in --prefix=*) dir=${{a#--prefix=}};; esac; "
                "done\n"
                "[ {0} -eq 0 ] || exit {0}\n"
                "cp {1} \"$dir/quorvane-launcher\" && chmod {2} \"$dir/quorvane-launcher\"\n",
                exit_code, platform::sh_quote((root / "payload").string()), mode));
    }
    void install_old_product() {
        old_product = standin + "OLD";
        write_file(values.product_exe, old_product);
        fs::permissions(values.product_exe, fs::perms(0755));
    }
    // Runs the script to its end (not detached: the test waits for it).
    void run_runner() {
        const fs::path script = root / "runner.sh";
        write_file(script, platform::update_runner_script(values));
        ASSERT_TRUE(platform::validate_runner_script(script));
        EXPECT_TRUE(run_to_end("/bin/sh", {script.string()}));
        EXPECT_FALSE(fs::exists(script)) << "the runner removes itself";
    }
    std::vector<pid_t> started_launchers() const {
        std::vector<pid_t> out;
        std::ifstream in(record);
        std::string line;
        while (std::getline(in, line)) out.push_back(static_cast<pid_t>(std::stol(line)));
        return out;
    }
    std::vector<std::string> record_lines() const {
        std::vector<std::string> out;
        std::ifstream in(record);
        std::string line;
        while (std::getline(in, line)) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    std::string log() const { return read_file(values.log); }
    void expect_logged(const std::string& text) const {
        EXPECT_NE(log().find(" [update] " + text + "\r\n"), std::string::npos) << text << "\n"
                                                                             << log();
    }

    test::TempDir root;
    fs::path data_dir, record, installer;
    std::string standin, old_product;
    platform::RunnerValues values;
};

TEST_F(Runner, SuccessInstallsChecksStartsAndEndsOnlyOurProcesses) {
    install_old_product();
    make_installer(standin);
    values.expected_sha512 = exe_digest(standin);
    // A launcher still running the installed file: ended. The same program under another path
    // and name-alike: left alone.
    test::ChildProcess ours(values.product_exe, {.args = {"stale"}, .capture_stdout = false});
    fs::create_directories(root / "elsewhere");
    write_file(root / "elsewhere" / "quorvane-launcher", standin);
    fs::permissions(root / "elsewhere" / "quorvane-launcher", fs::perms(0755));
    test::ChildProcess foreign(root / "elsewhere" / "quorvane-launcher",
                               {.args = {"foreign"}, .capture_stdout = false});

    run_runner();

    EXPECT_EQ(ours.wait_exit(std::chrono::seconds(10)), 128 + SIGKILL);
    EXPECT_FALSE(foreign.wait_exit(std::chrono::milliseconds(0)))
        << "a process of another file was ended";

    EXPECT_EQ(read_file(values.product_exe), standin);
    expect_logged(fmt::format("waiting for pid {}", values.pid_to_wait));
    expect_logged("stopping launcher processes");
    expect_logged("backup ok on attempt 1");
    expect_logged(fmt::format("running installer into {}", data_dir.string()));
    expect_logged("installer exit 0");
    expect_logged(fmt::format("installed exe size={}", standin.size()));
    expect_logged("installed exe SHA-512 ok");
    expect_logged("shortcut " + values.menu_shortcut.string());
    expect_logged("launch attempt 1 (updated)");
    expect_logged("launch ok via setsid on attempt 1");
    expect_logged("removed backup after successful launch");
    expect_logged("removed installer " + installer.string());
    expect_logged("done updated=True launched=True");
    EXPECT_FALSE(fs::exists(values.backup_exe));
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_EQ(read_file(values.menu_shortcut), values.shortcut_text);
    EXPECT_FALSE(fs::exists(values.desktop_shortcut));
    const auto lines = record_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "--post-update");
}

TEST_F(Runner, FailingInstallerRestoresTheBackupAndStartsTheOldLauncher) {
    install_old_product();
    make_installer(standin, 2);
    values.expected_sha512 = exe_digest(standin);
    run_runner();
    expect_logged("installer exit 2");
    expect_logged("ERROR: installer exit 2");
    expect_logged(fmt::format("rollback (error): restoring {} -> {}", values.backup_exe.string(),
                              values.product_exe.string()));
    expect_logged("launch attempt 1 (unchanged)");
    expect_logged("done updated=False launched=True");
    EXPECT_EQ(read_file(values.product_exe), old_product);
    EXPECT_EQ(read_file(values.backup_exe), old_product) << "the backup stays after a failure";
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_FALSE(fs::exists(values.menu_shortcut));
}

TEST_F(Runner, WrongDigestIsRolledBack) {
    install_old_product();
    const std::string tampered = standin + "X";
    make_installer(tampered);
    values.expected_sha512 = exe_digest(standin);
    run_runner();
    expect_logged("ERROR: installed exe SHA-512 mismatch (got " + exe_digest(tampered) + ")");
    expect_logged("done updated=False launched=True");
    EXPECT_EQ(read_file(values.product_exe), old_product);
}

TEST_F(Runner, NothingInstalledAndTheInstallerFails) {
    make_installer(standin, 3);
    values.expected_sha512.clear();
    run_runner();
    expect_logged("no existing product exe to backup");
    expect_logged("rollback skip (error): no backup at " + values.backup_exe.string());
    expect_logged("ERROR: no exe to launch");
    expect_logged("done updated=False launched=False");
    EXPECT_TRUE(started_launchers().empty());
}

// An installed launcher that cannot run: every failed launch attempt says why, the restart
// script is tried, and the backup is kept.
TEST_F(Runner, FailedLaunchesLogTheirReason) {
    struct Case {
        const char* name;
        std::string product;
        std::string_view mode;
        std::string reason;
    };
    const Case cases[] = {
        {"not executable", standin, "0644", "exit code 126 (could not be executed)"},
        {"ends at once", "#!/bin/sh\nexit 3\n", "0755", "exit code 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(values.log);
        install_old_product();
        make_installer(c.product, 0, c.mode);
        values.expected_sha512 = exe_digest(c.product);
        run_runner();
        for (int attempt = 1; attempt <= 5; ++attempt) {
            expect_logged(fmt::format("launch attempt {} failed: {}", attempt, c.reason));
        }
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_FALSE(line.ends_with("failed: \r")) << "a failure without its reason: " << line;
        }
        expect_logged("restart script fallback: " + values.restart_script.string());
        expect_logged(
            "launch detection failed after update - keeping new exe, fire-and-forget relaunch");
        expect_logged("done updated=True launched=False");
        EXPECT_EQ(read_file(values.backup_exe), old_product);
    }
}

TEST(RunnerScript, ValuesAreLiteralsAndBrokenScriptsAreRefused) {
    EXPECT_EQ(platform::sh_quote("a'b $c `d`"), "'a'\\''b $c `d`'");
    test::TempDir dir;
    write_file(dir / "bad.sh", "if then fi (\n");
    auto bad = platform::validate_runner_script(dir / "bad.sh");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "generated sh update runner failed syntax validation");
    // Every value of the head reads back exactly through sh.
    platform::RunnerValues v;
    v.log = "/x/it's $HOME `id`\\n";
    v.shortcut_text = "[Desktop Entry]\nExec=\"a\"\n";
    const std::string head = platform::update_runner_script(v);
    const std::string probe = head.substr(0, head.find("UnlockTimeoutSec")) +
                              "printf '%s|%s' \"$Log\" \"$ShortcutText\" > " +
                              platform::sh_quote((dir / "out").string()) + "\n";
    write_file(dir / "probe.sh", probe);
    EXPECT_EQ(run_to_end("/bin/sh", {(dir / "probe.sh").string()}), 0);
    EXPECT_EQ(read_file(dir / "out"), v.log.string() + "|" + v.shortcut_text);
}

}  // namespace
