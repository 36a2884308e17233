// Installing a Java runtime against the stand-in LaunchServer and Adoptium API: the bundle first,
// Adoptium when the bundle gives no runtime, every layout and both archive kinds, the failures
// each with its text, a failure on the player's side that Adoptium's does not hide, the single
// progress report, a real runtime that runs, and an install killed half-way then run again.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/os_error.hpp"
#include "gravit/java_runtime/java_install.hpp"
#include "gravit/java_runtime/jre_layout.hpp"
#include "java_runtime/install_support.hpp"
#include "platform/java_runtime_platform.hpp"
#include "support/small_disk.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace quorvane;
using namespace quorvane::gravit;

namespace {

// "17-linux-x64-jre": how the Adoptium stand-in names the archive of the request.
std::string adoptium_file_stem() {
    std::string platform(platform::adoptium_platform);
    std::replace(platform.begin(), platform.end(), '/', '-');
    return "17-" + platform;
}

class JavaInstallTest : public test::RuntimeFilesTest {
protected:
    JavaInstallTest() { fs::create_directories(runtimes); }

    void bundle_is(const fs::path& archive) {
        fs::create_directories(web / "17");
        fs::copy_file(archive, web / "17/jre-bundle.zip");
    }
    void adoptium_has(const fs::path& archive) {
        auto name = archive.filename().string();
        auto ext = name.ends_with(".tar.gz") ? ".tar.gz" : ".zip";
        fs::copy_file(archive, runtimes / (adoptium_file_stem() + ext));
    }
    JavaInstallEnv env() {
        return {&rt.blocking_pool(), adoptium.base(), [this](const DeployProgress& p) {
                    std::lock_guard lock(mutex);
                    reports.push_back(p);
                }};
    }
    LsResult<void> ensure() {
        return test::run(rt, ensure_java(env(), web_base(), "17", java_dir));
    }
    std::string adoptium_url() const {
        return adoptium.base() + "/v3/binary/latest/17/ga/" +
               std::string(platform::adoptium_platform) + "/hotspot/normal/eclipse";
    }
    std::vector<std::string> adoptium_requests() {
        adoptium.control(nlohmann::json::object());
        std::vector<std::string> paths;
        for (const auto& record : adoptium.drain("request")) paths.push_back(record.at("path"));
        return paths;
    }
    // Staging folders left beside the java folder.
    std::vector<std::string> staging_left() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(java_dir.parent_path())) {
            auto name = entry.path().filename().string();
            if (name.starts_with(".jre-staging-")) left.push_back(name);
        }
        return left;
    }

    fs::path runtimes = tmp / "adoptium";
    test::AdoptiumPeer adoptium{runtimes};
    fs::path java_dir = tmp / "data/java/17";
    std::mutex mutex;
    std::vector<DeployProgress> reports;
};

struct InstallCase {
    const char* label;
    const char* bundle;     // fixture served as the LaunchServer's bundle; "" for 404
    const char* adoptium;   // fixture served by the Adoptium stand-in; "" for 404
    const char* java_says;  // what the installed java prints, or nullptr
    const char* error;      // the step's error text ({adoptium} is the API address), or nullptr
    bool adoptium_asked = true;
};

class InstallPaths : public JavaInstallTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(InstallPaths, InstallsFromTheFirstSourceThatGivesARuntime) {
    const auto& c = GetParam();
    if (*c.bundle) bundle_is(test::bundle_fixtures() / c.bundle);
    if (*c.adoptium) adoptium_has(test::bundle_fixtures() / c.adoptium);
    auto installed = ensure();
    if (c.error != nullptr) {
        ASSERT_FALSE(installed);
        std::string expected = c.error;
        if (auto at = expected.find("{adoptium}"); at != std::string::npos) {
            expected.replace(at, 10, adoptium_url());
        }
        EXPECT_EQ(installed.error().text(), expected);
        EXPECT_FALSE(java_installed(java_dir));
    } else {
        ASSERT_TRUE(installed) << installed.error().text();
        auto said = test::run_program(java_executable(java_dir), "");
        EXPECT_EQ(said.status, 0);
        EXPECT_EQ(said.output, std::string(c.java_says) + "\n");
        EXPECT_TRUE(fs::exists(java_dir / "lib/modules"));
    }
    // The bundle was asked for first; Adoptium only when the bundle gave no runtime.
    EXPECT_EQ(web_requests(), std::vector<std::string>{"/17/jre-bundle.zip"});
    EXPECT_EQ(adoptium_requests().empty(), !c.adoptium_asked);
    EXPECT_TRUE(staging_left().empty());
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) {
        EXPECT_NE(entry.path().filename(), "evil.txt") << entry.path();
    }
}

constexpr const char* not_installed =
    "Launch: Не удалось установить Java автоматически. Проверьте интернет и попробуйте снова.";

INSTANTIATE_TEST_SUITE_P(
    Sources, InstallPaths,
    testing::Values(
        InstallCase{"bundle_top_folder", "top-folder.zip", "", "top-folder-zip", nullptr, false},
        InstallCase{"bundle_root_layout", "root.zip", "", "root-zip", nullptr, false},
        InstallCase{"bundle_as_tar_gz", "top-folder.tar.gz", "", "top-folder-tar", nullptr, false},
        InstallCase{"bundle_missing", "", "top-folder.tar.gz", "top-folder-tar", nullptr},
        InstallCase{"bundle_html_page", "not-an-archive.html", "root.tar.gz", "root-tar", nullptr},
        InstallCase{"bundle_without_java", "no-java.zip", "root.tar.gz", "root-tar", nullptr},
        InstallCase{"bundle_two_deep", "two-deep.zip", "root.zip", "root-zip", nullptr},
        InstallCase{"bundle_windows_runtime", "windows.zip", "root.tar.gz", "root-tar", nullptr},
        InstallCase{"bundle_zero_byte_java", "zero-java.zip", "root.tar.gz", "root-tar", nullptr},
        InstallCase{"bundle_hostile_name", "dotdot.zip", "root.tar.gz", "root-tar", nullptr},
        InstallCase{"both_missing", "", "", nullptr, "HTTP: HTTP 404 Not Found for {adoptium}"},
        InstallCase{"adoptium_without_java", "", "no-java.zip", nullptr,
                    "Launch: JRE archive has unexpected layout (no bin/java)"},
        InstallCase{"adoptium_two_deep", "", "two-deep.zip", nullptr,
                    "Launch: JRE archive has unexpected layout (no bin/java)"},
        InstallCase{"adoptium_zero_byte_java", "", "zero-java.zip", nullptr, not_installed},
        InstallCase{"adoptium_hostile_name", "", "dotdot.tar.gz", nullptr,
                    "IO: archive entry \"../evil.txt\" leaves the destination folder (\"..\")"}),
    [](const auto& info) { return std::string(info.param.label); });

struct LocalCase {
    const char* label;
    std::uint64_t disk;  // bytes of a disk of its own for the java folders (root only); 0: none
    mode_t java_mode;    // the java folder, holding a file of the player's, at this mode (binds
                         // no root); 0: none
    bool adoptium_reachable;
    // The answer's start within the data folder, the staging folder's number as "*": {os} is
    // the text of `code`, {adoptium} the API address.
    const char* error;
    int code;
};

class LocalFailures : public JavaInstallTest, public testing::WithParamInterface<LocalCase> {};

TEST_P(LocalFailures, TheBundlesLocalFailureIsTheAnswerWithItsPathBeforeAdoptiums) {
    const auto& c = GetParam();
    std::unique_ptr<test::SmallDisk> disk;
    if (c.disk != 0) {
        disk = test::SmallDisk::mount(tmp / "data/java", c.disk);
        if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    }
    if (c.java_mode != 0) {
        if (::geteuid() == 0) GTEST_SKIP() << "modes do not bind root";
        test::write_file(java_dir / "notes.txt", "the player's");
        ASSERT_EQ(::chmod(java_dir.c_str(), c.java_mode), 0);
    }
    bundle_is(test::bundle_fixtures() / "big.zip");
    auto with = env();
    if (!c.adoptium_reachable) {
        // "wss://127.0.0.1:N/api", where nothing listens, as an https base.
        const auto refused = test::refused_url();
        with.adoptium_base = "https" + refused.substr(3, refused.size() - 7);
    }
    auto installed = test::run(rt, ensure_java(with, web_base(), "17", java_dir));
    if (c.java_mode != 0) ::chmod(java_dir.c_str(), 0755);
    ASSERT_FALSE(installed);
    std::string expected = c.error;
    expected.replace(expected.find("{os}"), 4, os_error_text(c.code));
    expected.replace(expected.find("{adoptium}"), 10, adoptium_jre_url(with.adoptium_base, "17"));
    const auto answer =
        std::regex_replace(installed.error().text_within(tmp / "data"),
                           std::regex(R"(\.jre-staging-\d+-\d+)"), ".jre-staging-*");
    EXPECT_EQ(answer.substr(0, expected.size()), expected) << answer;
    EXPECT_EQ(installed.error().kind(), LaunchServerError::Kind::Io);
    EXPECT_EQ(adoptium_requests().empty(), !c.adoptium_reachable);
    EXPECT_TRUE(staging_left().empty());
    if (c.java_mode != 0) {
        EXPECT_EQ(test::read_file(java_dir / "notes.txt"), "the player's");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bundle, LocalFailures,
    testing::Values(
        LocalCase{"disk_full_while_saved", 512 << 10, 0, true,
                  "IO: {os}: java/.jre-staging-*/bundle.zip; then HTTP: HTTP 404 Not Found for "
                  "{adoptium}",
                  ENOSPC},
        LocalCase{"disk_full_while_unpacked_adoptium_unreachable", 1536 << 10, 0, false,
                  "IO: write failed: {os}: java/.jre-staging-*/unpacked/lib/modules; then HTTP: "
                  "error sending request for url ({adoptium}): ",
                  ENOSPC},
        LocalCase{"java_folder_not_writable", 0, 0555, true,
                  "IO: {os}: java/17; then HTTP: HTTP 404 Not Found for {adoptium}", EACCES}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(JavaInstallTest, PresentRuntimeOfAnyVersionMakesNoRequest) {
    test::write_file(java_executable(java_dir), "#!/bin/sh\necho 8\n");
    fs::permissions(java_executable(java_dir), fs::perms::owner_all);
    ASSERT_TRUE(ensure());
    EXPECT_TRUE(web_requests().empty());
    EXPECT_TRUE(adoptium_requests().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(JavaInstallTest, HostileVersionIsRefusedBeforeAnythingIsMade) {
    bundle_is(test::bundle_fixtures() / "root.zip");
    for (const char* version : {"..", "../17", "17/../..", "a\\b", "C:x"}) {
        auto dir = tmp / "data/java" / version;
        auto refused = test::run(rt, ensure_java(env(), web_base(), version, dir));
        ASSERT_FALSE(refused) << version;
        EXPECT_EQ(refused.error().text(),
                  fmt::format("Launch: Java version {:?} is not a plain folder name", version));
    }
    EXPECT_FALSE(fs::exists(tmp / "data"));
    EXPECT_TRUE(web_requests().empty());
}

TEST_F(JavaInstallTest, ZeroByteJavaIsReplacedWhole) {
    test::write_file(java_executable(java_dir), "");
    test::write_file(java_dir / "lib/left-over", "from a broken install");
    bundle_is(test::bundle_fixtures() / "root.zip");
    ASSERT_TRUE(ensure());
    EXPECT_EQ(test::run_program(java_executable(java_dir), "").output, "root-zip\n");
    EXPECT_FALSE(fs::exists(java_dir / "lib/left-over"));
}

TEST_F(JavaInstallTest, OneProgressReportPerArchive) {
    bundle_is(test::bundle_fixtures() / "two-deep.zip");  // no runtime: Adoptium follows
    adoptium_has(test::bundle_fixtures() / "root.tar.gz");
    ASSERT_TRUE(ensure());
    ASSERT_EQ(reports.size(), 2u);
    auto bundle_size = fs::file_size(test::bundle_fixtures() / "two-deep.zip");
    auto adoptium_size = fs::file_size(test::bundle_fixtures() / "root.tar.gz");
    // The stand-in LaunchServer sends its files without a content length: a total of 1.
    std::vector<std::tuple<DeployProgress, std::uint64_t, std::uint64_t>> expected{
        {reports[0], bundle_size, 1}, {reports[1], adoptium_size, adoptium_size}};
    for (const auto& [report, size, total] : expected) {
        EXPECT_EQ(report.phase, "update_java");
        EXPECT_EQ(report.file, "jre-bundle.zip");
        EXPECT_EQ(report.current, size);
        EXPECT_EQ(report.total, total);
        EXPECT_EQ(report.speed_bps, 0u);
        EXPECT_EQ(report.percent, 100.0f);
    }
}

TEST_F(JavaInstallTest, ProgressReceiverThatThrowsIsIgnored) {
    bundle_is(test::bundle_fixtures() / "root.zip");
    auto throwing = env();
    throwing.progress = [](const DeployProgress&) { throw std::runtime_error("no window"); };
    EXPECT_TRUE(test::run(rt, ensure_java(throwing, web_base(), "17", java_dir)));
}

struct RealCase {
    const char* label;
    bool from_bundle;
    const char* bundle = "jre-bundle.zip";
};

class RealRuntime : public JavaInstallTest, public testing::WithParamInterface<RealCase> {};

TEST_P(RealRuntime, InstalledJavaRuns) {
    if (GetParam().from_bundle) {
        bundle_is(test::real_jre_fixtures() / GetParam().bundle);
    } else {
        adoptium_has(test::real_jre_fixtures() / (adoptium_file_stem() + ".tar.gz"));
    }
    auto installed = ensure();
    ASSERT_TRUE(installed) << installed.error().text();
    auto said = test::run_program(java_executable(java_dir), "-version");
    EXPECT_EQ(said.status, 0) << said.output;
    EXPECT_NE(said.output.find("openjdk version \"17"), std::string::npos) << said.output;
    // The helper the runtime starts processes through runs too.
    EXPECT_EQ(::access((java_dir / "lib" / "jspawnhelper").c_str(), X_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, RealRuntime,
                         testing::Values(RealCase{"bundle_zip", true},
                                         RealCase{"bundle_zip_without_unix_modes", true,
                                                  "jre-bundle-dos.zip"},
                                         RealCase{"adoptium_tar_gz", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The install run in a process of its own, killed while it unpacks, then run again here.
TEST_F(JavaInstallTest, InstallKilledWhileUnpackingIsNotTakenAndIsRedone) {
    bundle_is(test::real_jre_fixtures() / "jre-bundle.zip");
    std::string filter = "--gtest_filter=JavaInstallChild.Run";
    std::vector<std::string> env_s{"QUORVANE_JAVA_CHILD_WEB=" + web_base(),
                                   "QUORVANE_JAVA_CHILD_ADOPTIUM=" + adoptium.base(),
                                   "QUORVANE_JAVA_CHILD_DIR=" + java_dir.string()};
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe");
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Killed as soon as the unpacking has begun.
    bool killed = false;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        std::error_code ec;
        bool unpacking = false;
        for (const auto& entry : fs::directory_iterator(java_dir.parent_path(), ec)) {
            unpacking = unpacking || fs::exists(entry.path() / "unpacked/jdk-17-jre/lib");
        }
        if (unpacking) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RecordProperty("interrupted", killed ? "yes" : "no");
    if (killed) {
        EXPECT_FALSE(java_installed(java_dir));
        EXPECT_EQ(staging_left().size(), 1u);
    }
    auto installed = ensure();
    ASSERT_TRUE(installed) << installed.error().text();
    auto said = test::run_program(java_executable(java_dir), "-version");
    EXPECT_EQ(said.status, 0) << said.output;
}

// The child of the test above; does nothing in a normal run.
TEST(JavaInstallChild, Run) {
    const char* web = std::getenv("QUORVANE_JAVA_CHILD_WEB");
    if (web == nullptr) GTEST_SKIP() << "runs only as the child of an install test";
    runtime::Runtime rt{1};
    JavaInstallEnv env{&rt.blocking_pool(), std::getenv("QUORVANE_JAVA_CHILD_ADOPTIUM"), {}};
    auto installed = test::run(
        rt, ensure_java(env, web, "17", fs::path(std::getenv("QUORVANE_JAVA_CHILD_DIR"))));
    EXPECT_TRUE(installed);
}

TEST(JavaUrls, WebBaseSlashesAndVersionSegment) {
    struct Case {
        const char* base;
        const char* version;
        const char* bundle;
    };
    for (auto [base, version, bundle] :
         {Case{"https://ls.example", "17", "https://ls.example/17/jre-bundle.zip"},
          Case{"https://ls.example/", "17", "https://ls.example/17/jre-bundle.zip"},
          Case{"https://ls.example//", "17", "https://ls.example/17/jre-bundle.zip"},
          Case{"https://ls.example/files", "21", "https://ls.example/files/21/jre-bundle.zip"},
          Case{"https://ls.example", "17 ea", "https://ls.example/17%20ea/jre-bundle.zip"}}) {
        EXPECT_EQ(jre_bundle_url(base, version), bundle) << base;
    }
    EXPECT_EQ(adoptium_jre_url("https://api.example/", "17"),
              "https://api.example/v3/binary/latest/17/ga/" +
                  std::string(platform::adoptium_platform) + "/hotspot/normal/eclipse");
}

}  // namespace
