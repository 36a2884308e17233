// The installer download against the site API stand-in's installer route (genuine ranges, and
// scripted faults), then once against Debian's nginx.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "common/digest.hpp"
#include "self_update/install_update.hpp"
#include "support/child_process.hpp"
#include "support/peer_process.hpp"
#include "support/proxy_peer.hpp"
#include "update_fixture.hpp"

namespace {

using namespace quorvane;
using namespace quorvane::self_update;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

// Open descriptors of this process on files under `dir`: each attempt must close its file.
std::size_t descriptors_under(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().starts_with(dir.string() + "/")) ++n;
    }
    return n;
}

class InstallerDownload : public test::UpdateTest {
public:
    void SetUp() override {
        UpdateTest::SetUp();
        write_file(root / "setup.sh", installer);
        write_file(root / "other.sh", random_bytes(installer.size(), 2));
        paths = installer_paths(temp_dir);
        fs::create_directories(temp_dir);
        control({{"update",
                  {{"installer",
                    {{"path", "/downloads/setup.sh"}, {"file", (root / "setup.sh").string()}}}}}});
        manifest = {"0.1.114", url("/downloads/setup.sh"), std::nullopt, std::string(88, 'A'),
                    hex_lower(digest_of(DigestKind::Sha256, installer))};
    }
    Result<void, std::string> run() {
        return test::run_update_task(
            rt, download_and_install_update_at(ctx, manifest, "first", paths, data_dir));
    }
    std::vector<nlohmann::json> ranges() {
        std::vector<nlohmann::json> out;
        // Kept in a local: a range-for over a part of a temporary would dangle.
        const nlohmann::json answer = control({{"update_requests", true}});
        for (const auto& r : answer.at("requests")) out.push_back(r.at("range"));
        return out;
    }
    std::string identity() const {
        return manifest.installer_sha256.value() + "\n" + manifest.download_url + "\n";
    }

    const std::string installer = random_bytes(300 * 1024 + 7, 1);
    InstallerPaths paths;
    RemoteVersion manifest;
};

TEST_F(InstallerDownload, ScenarioTable) {
    const auto size = installer.size();
    struct Case {
        const char* name;
        std::function<void(InstallerDownload&)> prepare;
        nlohmann::json faults;
        std::vector<nlohmann::json> ranges;  // the Range header of each request, null for none
        std::vector<std::string> log;        // lines that must appear, in this order
    };
    const std::string half = "bytes=1000-";
    const Case cases[] = {
        {"fresh",
         nullptr,
         nlohmann::json::array(),
         {nullptr},
         {"download attempt 1/4", fmt::format("download complete bytes={} resume=false", size),
          "validating installer SHA-256", "installer SHA-256 ok"}},
        {"resume of the same release",
         [](InstallerDownload& t) {
             write_file(t.paths.partial, t.installer.substr(0, 1000));
             write_file(t.paths.meta, t.identity());
         },
         nlohmann::json::array(),
         {half},
         {"resume from offset 1000", fmt::format("download complete bytes={} resume=true", size)}},
        {"partial of another release",
         [](InstallerDownload& t) {
             write_file(t.paths.partial, t.installer.substr(0, 1000));
             write_file(t.paths.meta,
                        t.manifest.installer_sha256.value() + "\nhttps://elsewhere/x\n");
         },
         nlohmann::json::array(),
         {nullptr},
         {"discarding stale partial installer from another release",
          fmt::format("download complete bytes={} resume=false", size)}},
        {"complete file left: 416, then from zero",
         [](InstallerDownload& t) {
             write_file(t.paths.partial, t.installer);
             write_file(t.paths.meta, t.identity());
         },
         nlohmann::json::array(),
         {fmt::format("bytes={}-", size), nullptr},
         {"download attempt 1 failed: HTTP 416 — перекачка с нуля", "download attempt 2/4"}},
        {"range ignored",
         [](InstallerDownload& t) {
             write_file(t.paths.partial, t.installer.substr(0, 1000));
             write_file(t.paths.meta, t.identity());
         },
         nlohmann::json::array({{{"kind", "ignore_range"}}}),
         {half},
         {"server does not support Range — full re-download",
          fmt::format("download complete bytes={} resume=false", size)}},
        {"wrong Content-Range",
         [](InstallerDownload& t) {
             write_file(t.paths.partial, t.installer.substr(0, 1000));
             write_file(t.paths.meta, t.identity());
         },
         nlohmann::json::array({{{"kind", "bad_range"}}}),
         {half, nullptr},
         {fmt::format("download attempt 1 failed: сервер вернул некорректный Content-Range (bytes "
                      "1001-{}/{}) — перекачка с нуля",
                      size - 1, size)}},
        {"dropped mid-body, then resumed",
         nullptr,
         nlohmann::json::array({{{"kind", "drop"}, {"after", 5000}}}),
         {nullptr, "bytes=5000-"},
         {"download attempt 2/4", "resume from offset 5000",
          fmt::format("download complete bytes={} resume=true", size)}},
        {"another file under the name once",
         nullptr,
         nlohmann::json::array({{{"kind", "replace"}, {"file", "OTHER"}}}),
         {nullptr, nullptr},
         {"installer SHA-256 ok"}},
    };
    // Each case straight to the server, then through an https proxy, whose answer to CONNECT
    // must not be taken for the server's.
    for (const bool via_proxy : {false, true}) {
        std::optional<test::ProxyPeer> proxy;
        if (via_proxy) proxy.emplace();
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}{}", c.name, via_proxy ? ", through a proxy" : ""));
            fs::remove(data_dir / "updater.log");
            fs::remove(paths.partial);
            fs::remove(paths.verified);
            fs::remove(paths.meta);
            installs.clear();
            if (c.prepare) c.prepare(*this);
            nlohmann::json faults = c.faults;
            for (auto& f : faults) {
                if (f.contains("file")) f["file"] = (root / "other.sh").string();
            }
            control({{"update", {{"faults", faults}}}});
            auto done = run();
            ASSERT_TRUE(done) << done.error();
            EXPECT_EQ(ranges(), c.ranges);
            EXPECT_EQ(read_file(paths.verified), installer);
            EXPECT_FALSE(fs::exists(paths.partial));
            EXPECT_FALSE(fs::exists(paths.meta));
            ASSERT_EQ(installs.size(), 1u);
            EXPECT_EQ(installs[0].first, paths.verified);
            EXPECT_EQ(installs[0].second, std::string(88, 'A'));
            EXPECT_NE(
                read_file(data_dir / "pending-update.json").find("\"target_version\": \"0.1.114\""),
                std::string::npos);
            auto lines = log_lines();
            auto at = lines.begin();
            for (const auto& want : c.log) {
                at = std::find(at, lines.end(), want);
                EXPECT_NE(at, lines.end()) << "missing or out of order: " << want;
                if (at == lines.end()) break;
            }
            EXPECT_EQ(descriptors_under(temp_dir), 0u)
                << "a descriptor of the download was left open";
            if (proxy) {
                EXPECT_FALSE(proxy->tunnels().empty()) << "the proxy was passed by";
            }
        }
    }
}

TEST_F(InstallerDownload, FailuresTable) {
    struct Case {
        const char* name;
        std::function<void(RemoteVersion&)> edit;
        nlohmann::json faults;
        std::string error;
        std::size_t requests;
        bool meta_left;
    };
    const Case cases[] = {
        {"503 on every attempt", nullptr,
         nlohmann::json::array({{{"kind", "status"}, {"status", 503}, {"times", 4}}}),
         "Не удалось скачать обновление: HTTP 503 Service Unavailable", 4, true},
        {"digest differs twice", nullptr,
         nlohmann::json::array({{{"kind", "replace"}, {"file", "OTHER"}, {"times", 2}}}),
         "SHA-256 установщика не совпал после полной повторной загрузки (ожидался EXPECTED, "
         "получен "
         "GOT). Файл удалён.",
         2, false},
        {"no installer digest", [](RemoteVersion& m) { m.installer_sha256 = "  "; },
         nlohmann::json::array(),
         "В манифесте отсутствует installer_sha256 — обновление отклонено. Перевыложите лаунчер "
         "через "
         "sync-deploy-launcher.ps1.",
         0, false},
        {"no executable digest", [](RemoteVersion& m) { m.exe_sha512.reset(); },
         nlohmann::json::array(),
         "В манифесте отсутствует exe_sha512 — обновление отклонено для защиты установленного "
         "лаунчера.",
         0, false},
        {"plain http address", [](RemoteVersion& m) { m.download_url.replace(0, 5, "http"); },
         nlohmann::json::array(),
         "Не удалось скачать обновление: установщик скачивается только по https (URL)", 0, false},
    };
    const std::string other_digest =
        hex_lower(digest_of(DigestKind::Sha256, read_file(root / "other.sh")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(paths.meta);
        RemoteVersion m = manifest;
        if (c.edit) c.edit(m);
        nlohmann::json faults = c.faults;
        for (auto& f : faults) {
            if (f.contains("file")) f["file"] = (root / "other.sh").string();
        }
        control({{"update", {{"faults", faults}}}});
        auto done = test::run_update_task(
            rt, download_and_install_update_at(ctx, m, "first", paths, data_dir));
        ASSERT_FALSE(done);
        std::string want = c.error;
        if (auto p = want.find("EXPECTED"); p != std::string::npos)
            want.replace(p, 8, *m.installer_sha256);
        if (auto p = want.find("GOT"); p != std::string::npos) want.replace(p, 3, other_digest);
        if (auto p = want.find("(URL)"); p != std::string::npos)
            want.replace(p, 5, "(" + m.download_url + ")");
        EXPECT_EQ(done.error(), want);
        EXPECT_EQ(ranges().size(), c.requests);
        EXPECT_EQ(fs::exists(paths.meta), c.meta_left);
        EXPECT_FALSE(fs::exists(paths.verified));
        EXPECT_FALSE(fs::exists(data_dir / "pending-update.json"));
        EXPECT_TRUE(installs.empty());
    }
}

TEST_F(InstallerDownload, DigestCaseAndBlanksAndAFailedRunnerStart) {
    manifest.installer_sha256 = "  " + [&] {
        std::string up = *manifest.installer_sha256;
        for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return up;
    }() + " \n";
    ctx.start_install = [](const fs::path&, const std::string&) -> Result<void, std::string> {
        return fail(std::string("no runner"));
    };
    auto done = run();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "Не удалось запустить установку: no runner");
    EXPECT_EQ(read_file(paths.verified), installer);
    EXPECT_TRUE(fs::exists(paths.meta));
    EXPECT_TRUE(fs::exists(data_dir / "pending-update.json"));
    // Progress: the caller's first message, transfer events, validation, install.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().message, "first");
    EXPECT_EQ(events[events.size() - 2].phase, "validate");
    EXPECT_EQ(events.back().phase, "install");
    EXPECT_EQ(events.back().message, "Установка обновления… лаунчер перезапустится автоматически");
}

// Debian's nginx serving the same installer: a genuine 206 continuation and a genuine 416.
TEST_F(InstallerDownload, NginxResume) {
    if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed";
    const fs::path conf_dir = root / "nginx";
    fs::create_directories(conf_dir / "www" / "downloads");
    write_file(conf_dir / "www" / "downloads" / "setup.sh", installer);
    // Started by root, nginx would run its workers as an unprivileged user, who cannot reach
    // files in the test's private folders; as root they stay root. Started by anyone else they
    // run as that user anyway.
    const std::string user_line = ::geteuid() == 0 ? "user root;\n" : "";
    const int port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return static_cast<int>(ntohs(a.sin_port));
    }();
    const fs::path ca = test::test_ca_dir();
    write_file(
        conf_dir / "nginx.conf",
        fmt::format("{3}daemon off; pid {0}/nginx.pid; error_log {0}/error.log;\n"
                    "events {{}}\nhttp {{ access_log {0}/access.log;\n"
                    "client_body_temp_path {0}/tmp; proxy_temp_path {0}/tmp;\n"
                    "fastcgi_temp_path {0}/tmp; uwsgi_temp_path {0}/tmp; scgi_temp_path {0}/tmp;\n"
                    "server {{ listen 127.0.0.1:{1} ssl; server_name localhost;\n"
                    "ssl_certificate {2}/server.pem; ssl_certificate_key {2}/server.key;\n"
                    "root {0}/www; }} }}\n",
                    conf_dir.string(), port, ca.string(), user_line));
    test::ChildProcess nginx("/usr/sbin/nginx", {.args = {"-c", (conf_dir / "nginx.conf").string(),
                                                          "-p", conf_dir.string() + "/", "-e",
                                                          (conf_dir / "early.log").string()},
                                                 .capture_stdout = false});
    for (int i = 0; i < 100 && !fs::exists(conf_dir / "nginx.pid"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    manifest.download_url = fmt::format("https://localhost:{}/downloads/setup.sh", port);

    write_file(paths.partial, installer.substr(0, 4096));
    write_file(paths.meta, identity());
    auto done = run();
    ASSERT_TRUE(done) << done.error() << "\n" << read_file(conf_dir / "error.log");
    EXPECT_TRUE(logged(fmt::format("download complete bytes={} resume=true", installer.size())));
    EXPECT_EQ(read_file(paths.verified), installer);

    fs::remove(data_dir / "updater.log");
    write_file(paths.partial, installer);
    write_file(paths.meta, identity());
    done = run();
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(logged("download attempt 1 failed: HTTP 416 — перекачка с нуля"));
    EXPECT_TRUE(logged(fmt::format("download complete bytes={} resume=false", installer.size())));
    const std::string access = read_file(conf_dir / "access.log");
    EXPECT_NE(access.find("\" 206 "), std::string::npos) << access;
    EXPECT_NE(access.find("\" 416 "), std::string::npos) << access;
}

}  // namespace
