// The runtime jars against the stand-in LaunchServer's web base: the second name of the runtime
// jar, error pages that are no jars, a kept jar, the authlib jar fetched on every run, a
// failed fetch that keeps the jar from before, and a failure on the player's side that the
// second name's answer does not hide.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <map>

#include <gtest/gtest.h>

#include "common/os_error.hpp"
#include "gravit/launcher_runtime/launcher_runtime.hpp"
#include "java_runtime/install_support.hpp"

namespace fs = std::filesystem;
using namespace quorvane;
using namespace quorvane::gravit;

namespace {

constexpr const char* runtime_jar = "launcher-runtime.jar";
constexpr const char* authlib_jar = "quorvane-authlib-inline.jar";
constexpr const char* error_page = "<html><body>Not Found</body></html>";

struct JarCase {
    const char* label;
    std::map<std::string, std::string> served;   // under "/launchserver/"
    std::map<std::string, std::string> present;  // in the runtime folder before the step
    const char* error;  // within the data folder; {base} is the LaunchServer base, {os} the
                        // text of `code`
    std::map<std::string, std::string> after;    // the runtime folder after ("" = absent)
    std::vector<std::string> asked;              // names requested, in order
    const char* base_suffix = "/";
    int code = 0;
    bool shut = false;  // the runtime folder at mode 000 during the step (binds no root)
};

class RuntimeJars : public test::RuntimeFilesTest, public testing::WithParamInterface<JarCase> {};

TEST_P(RuntimeJars, FetchesWhatIsMissingAndKeepsWhatIsGood) {
    const auto& c = GetParam();
    if (c.shut && ::geteuid() == 0) GTEST_SKIP() << "modes do not bind root";
    for (const auto& [name, body] : c.served) serve("launchserver/" + name, body);
    auto runtime_dir = tmp / "data/runtime";
    for (const auto& [name, body] : c.present) test::write_file(runtime_dir / name, body);
    auto base = web_base();
    base.pop_back();
    base += c.base_suffix;
    fs::create_directories(runtime_dir);
    if (c.shut) {
        ASSERT_EQ(::chmod(runtime_dir.c_str(), 0), 0);
    }
    auto done = test::run(rt, ensure_launcher_runtime(rt.blocking_pool(), base, runtime_dir));
    if (c.shut) ::chmod(runtime_dir.c_str(), 0755);
    auto ls_base = "https://127.0.0.1:" + std::to_string(ls.port()) + "/launchserver";
    if (c.error == nullptr) {
        EXPECT_TRUE(done) << done.error().text();
    } else {
        ASSERT_FALSE(done);
        std::string expected = c.error;
        expected.replace(expected.find("{base}"), 6, ls_base);
        if (auto at = expected.find("{os}"); at != std::string::npos) {
            expected.replace(at, 4, os_error_text(c.code));
        }
        EXPECT_EQ(done.error().text_within(tmp / "data"), expected);
    }
    for (const auto& [name, body] : c.after) {
        if (body.empty()) {
            EXPECT_FALSE(fs::exists(runtime_dir / name)) << name;
        } else {
            ASSERT_TRUE(fs::exists(runtime_dir / name)) << name;
            EXPECT_EQ(test::read_file(runtime_dir / name), body) << name;
        }
    }
    // Failed fetches are tried again by the download (4 tries): each name counts once here.
    std::vector<std::string> asked;
    for (const auto& path : web_requests()) {
        auto name = path.substr(path.rfind('/') + 1);
        if (asked.empty() || asked.back() != name) asked.push_back(name);
    }
    EXPECT_EQ(asked, c.asked);
    // Nothing half-written stays beside the jars.
    for (const auto& entry : fs::directory_iterator(runtime_dir)) {
        EXPECT_TRUE(entry.path().filename() == runtime_jar ||
                    entry.path().filename() == authlib_jar)
            << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeJars,
    testing::Values(
        JarCase{"fresh",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {},
                nullptr,
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {runtime_jar, authlib_jar}},
        JarCase{"second_name",
                {{"Launcher-clean.jar", "PK clean"}, {authlib_jar, "PK authlib"}},
                {},
                nullptr,
                {{runtime_jar, "PK clean"}, {"Launcher-clean.jar", ""}},
                {runtime_jar, "Launcher-clean.jar", authlib_jar}},
        JarCase{"error_page_then_jar",
                {{runtime_jar, error_page},
                 {"Launcher-clean.jar", "PK clean"},
                 {authlib_jar, "PK authlib"}},
                {},
                nullptr,
                {{runtime_jar, "PK clean"}},
                {runtime_jar, "Launcher-clean.jar", authlib_jar}},
        JarCase{"kept_jar_authlib_renewed",
                {{runtime_jar, "PK new runtime"}, {authlib_jar, "PK new authlib"}},
                {{runtime_jar, "PK old runtime"}, {authlib_jar, "PK old authlib"}},
                nullptr,
                {{runtime_jar, "PK old runtime"}, {authlib_jar, "PK new authlib"}},
                {authlib_jar}},
        JarCase{"saved_error_page_fetched_again",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {{runtime_jar, error_page}},
                nullptr,
                {{runtime_jar, "PK runtime"}},
                {runtime_jar, authlib_jar}},
        JarCase{"authlib_missing_keeps_previous",
                {{runtime_jar, "PK runtime"}},
                {{authlib_jar, "PK old authlib"}},
                "HTTP: HTTP 404 Not Found for {base}/quorvane-authlib-inline.jar",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK old authlib"}},
                {runtime_jar, authlib_jar}},
        JarCase{"authlib_error_page_keeps_previous",
                {{runtime_jar, "PK runtime"}, {authlib_jar, error_page}},
                {{authlib_jar, "PK old authlib"}},
                "HTTP: quorvane-authlib-inline.jar from {base}/quorvane-authlib-inline.jar is "
                "not a valid jar",
                {{authlib_jar, "PK old authlib"}},
                {runtime_jar, authlib_jar}},
        JarCase{"no_jar_at_either_name",
                {{runtime_jar, error_page},
                 {"Launcher-clean.jar", error_page},
                 {authlib_jar, "PK authlib"}},
                {{runtime_jar, error_page}},
                "HTTP: launcher-runtime.jar from {base}/Launcher-clean.jar is not a valid jar",
                {{runtime_jar, ""}, {authlib_jar, ""}},
                {runtime_jar, "Launcher-clean.jar"}},
        JarCase{"base_with_slashes",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {},
                nullptr,
                {{runtime_jar, "PK runtime"}},
                {runtime_jar, authlib_jar},
                "//"},
        JarCase{"base_ending_in_launchserver",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {},
                nullptr,
                {{runtime_jar, "PK runtime"}},
                {runtime_jar, authlib_jar},
                "/launchserver/"},
        // What downloads cut short by a killed launcher left goes when the step runs again.
        JarCase{"cut_short_downloads_cleared",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {{"launcher-runtime.jar.part-Ab12Cd", "PK half"},
                 {"quorvane-authlib-inline.jar.part-q9W8e7", "PK hal"}},
                nullptr,
                {{runtime_jar, "PK runtime"},
                 {"launcher-runtime.jar.part-Ab12Cd", ""},
                 {"quorvane-authlib-inline.jar.part-q9W8e7", ""}},
                {runtime_jar, authlib_jar}},
        // A failure on the player's side stays the answer: the second name's 404 comes after it.
        JarCase{"folder_in_the_jars_place",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {{std::string(runtime_jar) + "/mine.txt", "the player's"}},
                "IO: {os}: runtime/launcher-runtime.jar; then HTTP: HTTP 404 Not Found for "
                "{base}/Launcher-clean.jar",
                {{std::string(runtime_jar) + "/mine.txt", "the player's"}, {authlib_jar, ""}},
                {runtime_jar, "Launcher-clean.jar"},
                "/",
                EISDIR},
        JarCase{"runtime_folder_shut",
                {{runtime_jar, "PK runtime"}, {authlib_jar, "PK authlib"}},
                {},
                "IO: {os}: runtime; then HTTP: HTTP 404 Not Found for {base}/Launcher-clean.jar",
                {{runtime_jar, ""}, {authlib_jar, ""}},
                {runtime_jar, "Launcher-clean.jar"},
                "/",
                EACCES,
                true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(IsJarFile, OnlyAFileStartingWithPK) {
    test::TempDir tmp;
    for (auto [content, jar] :
         {std::pair{"PK\x03\x04rest", true}, std::pair{"PK", true}, std::pair{"P", false},
          std::pair{"", false}, std::pair{"<html>", false}, std::pair{"pk", false}}) {
        test::write_file(tmp / "f.jar", content);
        EXPECT_EQ(is_jar_file(tmp / "f.jar"), jar) << content;
    }
    EXPECT_FALSE(is_jar_file(tmp / "absent.jar"));
    EXPECT_FALSE(is_jar_file(tmp.path()));
}

}  // namespace
