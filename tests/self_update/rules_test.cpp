// The version rules, the update decision and the loop breaker's state files.
#include <gtest/gtest.h>

#include <chrono>

#include "self_update/remote_version.hpp"
#include "self_update/update_state.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace quorvane;
using namespace quorvane::self_update;
using quorvane::test::read_file;
using quorvane::test::TempDir;
using quorvane::test::write_file;

TEST(VersionRules, ParseVersion) {
    struct Case {
        const char* text;
        std::optional<VersionTriple> want;
    };
    const Case cases[] = {
        {"0.1.113", VersionTriple{0, 1, 113}},
        {"1.2", VersionTriple{1, 2, 0}},
        {"1.2.x", VersionTriple{1, 2, 0}},
        {"1.2.3.4", VersionTriple{1, 2, 3}},
        {"+1.+2.+3", VersionTriple{1, 2, 3}},
        {"4294967295.0.0", VersionTriple{4294967295u, 0, 0}},
        {"1", std::nullopt},
        {"v1.2.3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1..3", std::nullopt},
        {"4294967296.0.0", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2 .3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.text;
}

TEST(VersionRules, VersionNewer) {
    EXPECT_FALSE(version_newer("0.1.113", "0.1.113"));
    EXPECT_TRUE(version_newer("0.2.0", "0.1.999"));
    EXPECT_TRUE(version_newer("0.1.114", "0.1.113"));
    EXPECT_FALSE(version_newer("0.1.112", "0.1.113"));
    EXPECT_FALSE(version_newer("abc", "0.1.0"));
    EXPECT_FALSE(version_newer("1.0.0", "abc"));
}

TEST(VersionRules, UpdateNeededTable) {
    const std::string digest(88, 'A');
    const std::string other(88, 'B');
    struct Case {
        const char* name;
        const char* version;
        std::optional<std::string> exe_sha512;
        std::optional<std::string> running;
        bool installed_matches;
        bool want;
    };
    const Case cases[] = {
        {"running matches, newer version", "0.1.114", digest, digest, false, false},
        {"running differs, newer version", "0.1.114", digest, other, true, true},
        {"no digest, newer version", "0.1.114", std::nullopt, digest, false, true},
        {"no digest, same version: installed cannot match", "0.1.113", std::nullopt, digest, false,
         true},
        {"same version, installed matches", "0.1.113", digest, other, true, false},
        {"same version, installed missing", "0.1.113", digest, other, false, true},
        {"older version, installed matches", "0.1.100", digest, std::nullopt, true, false},
        {"running unknown, installed differs", "0.1.113", digest, std::nullopt, false, true},
        {"unreadable version, installed matches", "v2", digest, other, true, false},
    };
    for (const auto& c : cases) {
        RemoteVersion m{c.version, "https://x/y", std::nullopt, c.exe_sha512, std::nullopt};
        EXPECT_EQ(update_needed(m, "0.1.113", ExeFacts{c.running, c.installed_matches}), c.want)
            << c.name;
    }
}

TEST(VersionRules, UpdateRequiredErrorAndHashTexts) {
    EXPECT_TRUE(is_update_required_error(
        "WebSocket: Launcher handshake failed after 3 attempts: attempt 1: handshake rejected: "
        "WebSocket: Launcher update required (hash mismatch?). Server URL: ?"));
    EXPECT_TRUE(is_update_required_error("server says HASH MISMATCH"));
    EXPECT_FALSE(is_update_required_error("Request timeout"));
    EXPECT_EQ(normalize_hash("  ABCdef\n"), "abcdef");
    EXPECT_EQ(hash_prefix("0123456789abcdefXYZ"), "0123456789abcdef");
    EXPECT_EQ(hash_prefix("abc"), "abc");
}

TEST(VersionRules, SameFileAndVerbatimPrefix) {
    EXPECT_TRUE(same_file_path("/a/b/c.exe", "/a//b/./c.exe"));
    EXPECT_FALSE(same_file_path("/a/b/c.exe", "/a/b/d.exe"));
    TempDir dir;
    write_file(dir / "file", "x");
    std::filesystem::create_symlink(dir / "file", dir / "link");
    EXPECT_TRUE(same_file_path(dir / "link", dir / "file"));
    EXPECT_EQ(strip_verbatim_prefix(R"(\\?\C:\x\y.exe)").string(), R"(C:\x\y.exe)");
    EXPECT_EQ(strip_verbatim_prefix("/x/y").string(), "/x/y");
}

TEST(ManifestRecord, StrictReading) {
    auto ok = remote_version_from_text(
        R"({"version":"0.1.114","download_url":"https://h/i.sh","exe_bytes":5,"exe_sha512":null,"extra":1})");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->exe_bytes, 5u);
    EXPECT_FALSE(ok->exe_sha512);
    auto dup =
        remote_version_from_text(R"({"version":"1.0.0","version":"1.0.1","download_url":"x"})");
    ASSERT_FALSE(dup);
    EXPECT_NE(dup.error().find("duplicate field `version`"), std::string::npos) << dup.error();
    EXPECT_NE(dup.error().find("line 1 column"), std::string::npos) << dup.error();
    EXPECT_FALSE(remote_version_from_text(R"({"version":"1.0.0"})"));
    EXPECT_FALSE(remote_version_from_text(R"({"version":"1","download_url":"x"} x)"));
}

class StateFiles : public ::testing::Test {
protected:
    static std::chrono::system_clock::time_point at(std::int64_t unix) {
        return std::chrono::system_clock::time_point(std::chrono::seconds(unix));
    }
    RemoteVersion manifest(std::string v) { return {std::move(v), "https://h/i", {}, {}, {}}; }
    TempDir dir;
};

TEST_F(StateFiles, RecordingCountsPerVersionInThePrettyForm) {
    record_update_attempt(dir.path(), "0.1.114", at(1000));
    EXPECT_EQ(read_file(dir / "update-state.json"),
              "{\n  \"target_version\": \"0.1.114\",\n  \"attempts\": 1,\n"
              "  \"last_attempt_unix\": 1000\n}");
    record_update_attempt(dir.path(), "0.1.114", at(1001));
    EXPECT_EQ(read_update_state(dir.path()).attempts, 2u);
    record_update_attempt(dir.path(), "0.1.115", at(1002));
    EXPECT_EQ(read_update_state(dir.path()).attempts, 1u);

    for (const char* damaged : {"{", "{\"attempts\":1}", "[]x", "\xff\xfe",
                                "{\"target_version\":null,"
                                "\"attempts\":7,\"last_attempt_unix\":1}"}) {
        write_file(dir / "update-state.json", damaged);
        record_update_attempt(dir.path(), "0.1.114", at(5));
        EXPECT_EQ(read_update_state(dir.path()).attempts, 1u) << damaged;
    }
    write_pending_update(dir.path(), "0.1.114", at(77));
    EXPECT_EQ(read_file(dir / "pending-update.json"),
              "{\n  \"target_version\": \"0.1.114\",\n  \"started_unix\": 77\n}");
    clear_pending_update(dir.path());
    clear_update_state(dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir / "pending-update.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "update-state.json"));
}

TEST_F(StateFiles, LoopBreakerWindow) {
    for (int i = 0; i < 3; ++i) record_update_attempt(dir.path(), "0.1.114", at(10000));
    EXPECT_TRUE(loop_breaker_active(dir.path(), manifest("0.1.114"), at(10000 + 600)));
    EXPECT_TRUE(loop_breaker_active(dir.path(), manifest("0.1.114"), at(10000 + 3600)));
    EXPECT_FALSE(loop_breaker_active(dir.path(), manifest("0.1.115"), at(10000 + 10)));
    EXPECT_TRUE(loop_breaker_active(dir.path(), manifest("0.1.114"), at(9000)));  // future: 0 s
    EXPECT_FALSE(loop_breaker_active(dir.path(), manifest("0.1.114"), at(10000 + 3601)));
    EXPECT_FALSE(std::filesystem::exists(dir / "update-state.json"));

    for (int i = 0; i < 2; ++i) record_update_attempt(dir.path(), "0.1.114", at(10000));
    EXPECT_FALSE(loop_breaker_active(dir.path(), manifest("0.1.114"), at(10001)));
}

}  // namespace
