// The start-up check, the self-heal update and the two report commands against the stand-in.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/app_version.hpp"
#include "common/base64.hpp"
#include "common/digest.hpp"
#include "platform/launcher_identity.hpp"
#include "platform/update_runner.hpp"
#include "self_update/exe_digest.hpp"
#include "self_update/orchestration.hpp"
#include "self_update/update_state.hpp"
#include "update_fixture.hpp"

namespace {

using namespace quorvane;
using namespace quorvane::self_update;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

// The LaunchServer's answer to a probe, as a coroutine function of its inputs.
runtime::Task<std::optional<std::string>> answer_probe(const std::optional<std::string>* answer,
                                                       int* count) {
    ++*count;
    co_return *answer;
}

class Orchestration : public test::UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        const std::string installer = "#!/bin/sh\nexit 0\n";
        write_file(root / "setup.sh", installer);
        control({{"update",
                  {{"installer",
                    {{"path", "/downloads/setup.sh"}, {"file", (root / "setup.sh").string()}}}}}});
        manifest = {{"version", "0.1.200"},
                    {"download_url", url("/downloads/setup.sh")},
                    {"exe_sha512", std::string(88, 'A')},
                    {"installer_sha256", hex_lower(digest_of(DigestKind::Sha256, installer))}};
        control({{"update", {{"manifest", manifest}}}});
    }
    Result<EnsureUpdateResult, std::string> ensure(bool post_update = false) {
        return test::run_update_task(rt, ensure_launcher_updated(ctx, post_update));
    }
    std::string current() const { return std::string(build::app_version()); }
    nlohmann::json manifest;
};

TEST_F(Orchestration, PostUpdateStartSkipsTheCheck) {
    write_file(data_dir / "pending-update.json", "{}");
    write_file(data_dir / "update-state.json", "{}");
    auto r = ensure(true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->current, current());
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"skipping update check (--post-update)"}));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(fs::exists(data_dir / "pending-update.json"));
    EXPECT_TRUE(fs::exists(data_dir / "update-state.json"));
    EXPECT_TRUE(control({{"update_requests", true}})["requests"].empty());
}

TEST_F(Orchestration, OfflineGoesOnWithTheRunningVersion) {
    use_base("https://127.0.0.1:1");
    auto r = ensure();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->current, current());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "check");
    EXPECT_EQ(events[0].message, "Проверка обновлений…");
    bool found = false;
    for (const auto& l : log_lines()) found |= l.starts_with("check failed (offline?): ");
    EXPECT_TRUE(found);
}

TEST_F(Orchestration, RunningProgramWithTheManifestDigestIsUpToDate) {
    manifest["exe_sha512"] = platform::running_executable_sha512().value();
    control({{"update", {{"manifest", manifest}}}});
    write_file(data_dir / "pending-update.json", "{}");
    write_file(data_dir / "update-state.json", "{}");
    auto r = ensure();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->current, "0.1.200");
    EXPECT_TRUE(logged("already up to date (running exe matches)"));
    EXPECT_FALSE(fs::exists(data_dir / "pending-update.json"));
    EXPECT_FALSE(fs::exists(data_dir / "update-state.json"));
}

TEST_F(Orchestration, NewerVersionDownloadsStartsTheRunnerAndEnds) {
    auto r = ensure();
    EXPECT_FALSE(r);  // the stand-in end of the process returned
    EXPECT_EQ(exits, (std::vector<int>{0}));
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].second, std::string(88, 'A'));
    EXPECT_EQ(read_update_state(data_dir).attempts, 1u);
    EXPECT_TRUE(logged("starting update to 0.1.200"));
    EXPECT_TRUE(logged("exiting for update runner"));
    bool first = false;
    for (const auto& e : events) first |= e.message == "Загрузка версии v0.1.200…";
    EXPECT_TRUE(first);

    // Two more runs for the version within the hour stop the automatic attempts.
    record_update_attempt(data_dir, "0.1.200");
    record_update_attempt(data_dir, "0.1.200");
    installs.clear();
    auto blocked = ensure();
    ASSERT_TRUE(blocked) << blocked.error();
    EXPECT_EQ(blocked->current, current());
    EXPECT_TRUE(installs.empty());
    EXPECT_EQ(events.back().message,
              "Не удалось установить обновление автоматически. Запуск текущей версии…");
    auto healed = test::run_update_task(rt, self_heal_launcher_update(ctx));
    EXPECT_TRUE(healed.starts_with(
        "Не удалось обновить лаунчер автоматически (слишком много попыток). Скачайте установщик: "
        "https://"))
        << healed;
}

TEST_F(Orchestration, SecondUpdateWhileOneRunsIsRefused) {
    control(
        {{"script",
          {{"path", "/launcher-version-linux-x64.json"}, {"body", manifest}, {"delay_ms", 1500}}}});
    std::promise<Result<EnsureUpdateResult, std::string>> first;
    rt.spawn(test::deliver_to(ensure_launcher_updated(ctx, false), &first));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto before = read_file(data_dir / "updater.log");
    auto second = ensure();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "Обновление уже выполняется");
    EXPECT_EQ(test::run_update_task(rt, self_heal_launcher_update(ctx)),
              "Обновление уже выполняется");
    EXPECT_EQ(read_file(data_dir / "updater.log"), before);
    first.get_future().wait();
}

TEST_F(Orchestration, SelfHealAndReportsWithoutTheSite) {
    use_base("https://127.0.0.1:1");
    auto healed = test::run_update_task(rt, self_heal_launcher_update(ctx));
    EXPECT_TRUE(
        healed.starts_with("Сервер требует обновление лаунчера, но проверить версию не удалось: "))
        << healed;
    auto print = test::run_update_task(rt, get_launcher_fingerprint(rt.blocking_pool()));
    ASSERT_TRUE(print) << print.error();
    EXPECT_EQ(print->version, current());
    EXPECT_FALSE(print->expected_exe_bytes);
    EXPECT_TRUE(print->hash_matches);
    EXPECT_EQ(print->exe_sha512, platform::running_executable_sha512().value());
    EXPECT_FALSE(test::run_update_task(rt, check_launcher_update(rt.blocking_pool())));
}

TEST_F(Orchestration, SelfHealWhenTheRunningProgramAlreadyMatches) {
    manifest["exe_sha512"] = platform::running_executable_sha512().value();
    manifest["exe_bytes"] = 7;
    control({{"update", {{"manifest", manifest}}}});
    EXPECT_EQ(test::run_update_task(rt, self_heal_launcher_update(ctx)),
              "Лаунчер уже актуален, но сервер отклонил handshake. Перезапустите лаунчер.");
    auto check = test::run_update_task(rt, check_launcher_update(rt.blocking_pool()));
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ(
        json::to_json(*check),
        fmt::format(
            R"({{"current":"{}","latest":"0.1.200","update_available":false,"download_url":"{}"}})",
            current(), url("/downloads/setup.sh")));
    auto print = test::run_update_task(rt, get_launcher_fingerprint(rt.blocking_pool()));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->expected_exe_bytes, 7u);
    EXPECT_TRUE(print->hash_matches);
}

TEST_F(Orchestration, InstalledLauncherTakesOverAndTheServerJudgesAStaleOne) {
    // An installed launcher with the manifest's digest that is not this program: a stand-in that
    // records where and how it was started.
    const fs::path installed = installed_exe_path();
    const fs::path started = root / "started";
    const std::string program = fmt::format("#!/bin/sh\nprintf '%s|%s' \"$(pwd)\" \"$*\" > {}\n",
                                            platform::sh_quote(started.string()));
    write_file(installed, program);
    fs::permissions(installed, fs::perms(0755));
    manifest["version"] = current();
    manifest["exe_sha512"] = base64_encode(digest_of(DigestKind::Sha512, program));
    control({{"update", {{"manifest", manifest}}}});
    std::optional<std::string> probe_answer;
    int probes = 0;
    ctx.probe_launch_server = [&] { return answer_probe(&probe_answer, &probes); };

    // The server takes this launcher: the installed one was started, nothing is reinstalled.
    auto r = ensure();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->current, current());
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_TRUE(logged("handoff to installed exe " + installed.string()));
    for (int i = 0; i < 100 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_file(started), data_dir.string() + "|--post-update");
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(logged("no reinstall needed"));
    EXPECT_TRUE(installs.empty());

    // The server refuses it: the same version is installed again.
    probe_answer =
        "WebSocket: Launcher handshake failed after 3 attempts: attempt 1: handshake rejected: "
        "WebSocket: Launcher update required (hash mismatch?). Server URL: ?";
    auto again = ensure();
    EXPECT_FALSE(again);  // the stand-in end of the process returned
    EXPECT_TRUE(logged("gravit reports launcher update needed (running exe stale)"));
    ASSERT_EQ(installs.size(), 1u);
    bool reinstall = false;
    for (const auto& e : events)
        reinstall |= e.message == "Переустановка лаунчера (обновление файла)…";
    EXPECT_TRUE(reinstall);
}

}  // namespace
