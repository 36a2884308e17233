// A download process killed mid-body leaves the destination as it was; the next run completes
// and verifies. The test runs itself again as the child that gets killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "download_fixture.hpp"

extern char** environ;

namespace quorvane::gravit::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* child_url = "QUORVANE_KILL_CHILD_URL";
constexpr const char* child_dest = "QUORVANE_KILL_CHILD_DEST";

// The child: downloads until it is killed (the server stalls mid-body).
TEST(DownloadKillChild, Download) {
    const char* url = std::getenv(child_url);
    const char* dest = std::getenv(child_dest);
    if (url == nullptr || dest == nullptr) GTEST_SKIP() << "only run as the child of KilledMidBody";
    runtime::Runtime rt(2);
    auto client = download_http_client(rt.blocking_pool());
    ASSERT_TRUE(client);
    (void)test::run(rt, download_file(*client, url, dest, 0, std::nullopt));
}

pid_t start_child(const std::string& url, const std::filesystem::path& dest) {
    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
    env_s.push_back(std::string(child_url) + "=" + url);
    env_s.push_back(std::string(child_dest) + "=" + dest.string());
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=DownloadKillChild.Download";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

TEST_F(DownloadTest, KilledMidBodyThenRunAgainCompletesAndVerifies) {
    std::string body = pattern_bytes(2 << 20);
    std::string previous = "the file of the previous client version";
    auto url = serve("client.jar", body);
    auto dest = out() / "client.jar";
    test::write_file(dest, previous);
    peer.fault({{"path", "/client.jar"}, {"kind", "stall"}, {"after", 1 << 20}, {"times", 1}});

    pid_t pid = start_child(url, dest);
    ASSERT_GT(pid, 0);
    auto stalled = peer.next("stalled", 30s);
    EXPECT_EQ(stalled["bytes"].get<int>(), 1 << 20);
    // The child has the first megabyte on its way to disk when it is killed.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Nothing half-written stands where the file belongs.
    EXPECT_EQ(test::read_file(dest), previous);

    auto again = test::run(rt, download_file(client(), url, dest, body.size(), sha1_of(body)));
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_TRUE(test::read_file(dest) == body);
    // What the killed process left is a visibly temporary name beside the file, never the file,
    // and the clean-up of cut-short downloads takes it away.
    std::size_t leftovers = 0;
    for (const auto& name : names_under(out())) {
        if (name != "client.jar") {
            EXPECT_EQ(name.rfind("client.jar.part-", 0), 0u) << name;
            ++leftovers;
        }
    }
    EXPECT_EQ(leftovers, 1u);
    remove_download_leftovers(out());
    EXPECT_EQ(names_under(out()), std::vector<std::string>{"client.jar"});
}

}  // namespace
}  // namespace quorvane::gravit::testing
