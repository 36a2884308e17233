// The game's server list: which servers a profile names, the NBT bytes of `servers.dat` (read
// back by prismarine-nbt), and the deploy step that places the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/launcher_config.hpp"
#include "gravit/servers/nbt_writer.hpp"
#include "gravit/servers/server_entries.hpp"
#include "gravit/servers/servers_dat.hpp"
#include "support/file_server_peer.hpp"
#include "support/launchserver_peer.hpp"
#include "support/peer_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using gravit::ServerPair;

gravit::ProfileServer server(std::string name, std::string host, std::uint16_t port) {
    return {std::move(name), std::move(host), port};
}

TEST(ServerEntries, Table) {
    struct Case {
        const char* name;
        std::string title;
        std::vector<gravit::ProfileServer> servers;
        std::optional<gravit::ProfileServer> single;
        std::string game_host;
        std::uint16_t game_port;
        std::vector<ServerPair> expected;
    };
    const Case cases[] = {
        {"no address skipped, port 0 is 25565",
         "T",
         {server("", "", 1), server("M", "h", 0)},
         std::nullopt,
         "g",
         1,
         {{"M", "h:25565"}}},
        {"empty name takes the title",
         "T",
         {server("", "h", 0)},
         std::nullopt,
         "g",
         1,
         {{"T", "h:25565"}}},
        {"list then single, no merging",
         "T",
         {server("A", "h", 1), server("A", "h", 1)},
         server("S", "s", 2),
         "g",
         1,
         {{"A", "h:1"}, {"A", "h:1"}, {"S", "s:2"}}},
        {"single without address", "T", {}, server("S", "", 2), "g", 25570, {{"T", "g:25570"}}},
        {"configured server under the title",
         "T",
         {},
         std::nullopt,
         "play.host",
         25570,
         {{"T", "play.host:25570"}}},
        {"no title",
         "",
         {},
         std::nullopt,
         "play.host",
         0,
         {{"Project Quorvane", "play.host:25565"}}},
        {"host used as it is", "T", {}, std::nullopt, " h ", 7, {{"T", " h :7"}}},
        {"nothing at all", "T", {}, std::nullopt, "", 25565, {}},
    };
    for (const auto& c : cases) {
        gravit::ClientProfile profile;
        profile.title = c.title;
        profile.servers = c.servers;
        profile.server = c.single;
        config::LauncherConfig config;
        config.game_server_host = c.game_host;
        config.game_server_port = c.game_port;
        EXPECT_EQ(gravit::server_entries(profile, config), c.expected) << c.name;
    }
}

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

TEST(ServersDat, BytesOfOneEntry) {
    auto encoded = gravit::encode_server_list({{"A", "h:1"}});
    ASSERT_TRUE(encoded) << encoded.error();
    const std::string expected = bytes({0x0A, 0, 0, 0x09, 0, 7}) + "servers" +
                                 bytes({0x0A, 0, 0, 0, 1, 0x08, 0, 4}) + "name" + bytes({0, 1}) +
                                 "A" + bytes({0x08, 0, 2}) + "ip" + bytes({0, 3}) + "h:1" +
                                 bytes({0x01, 0, 0x0E}) + "acceptTextures" +
                                 bytes({0x01, 0x01, 0, 6}) + "hidden" + bytes({0x00, 0x00, 0x00});
    EXPECT_EQ(*encoded, expected);
}

TEST(ServersDat, ModifiedUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},
        {std::string("a\0b", 3), bytes({'a', 0xC0, 0x80, 'b'})},
        {"é", "é"},
        {"Кварвейн", "Кварвейн"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},  // U+FFFF stays three bytes
        {"\xF0\x9F\x98\x80", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},  // U+1F600
        {"\xF4\x8F\xBF\xBF", bytes({0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF})},  // U+10FFFF
    };
    for (const auto& [in, out] : cases) {
        auto encoded = gravit::modified_utf8(in);
        ASSERT_TRUE(encoded) << in;
        EXPECT_EQ(*encoded, out) << in;
    }
    EXPECT_FALSE(gravit::modified_utf8("\xFF"));
    EXPECT_FALSE(gravit::modified_utf8("\xED\xA0\x80"));  // a surrogate in the input
}

// The 16-bit length counts the encoded bytes: 32,768 NULs are 65,536 of them.
TEST(ServersDat, OverlongTextsAreRefusedNotCut) {
    TempDir dir;
    const auto target = dir / "servers.dat";
    EXPECT_TRUE(gravit::write_servers_dat(target, {{std::string(65535, 'n'), "h:1"}}));
    const auto kept = read_file(target);

    struct Case {
        ServerPair pair;
        std::string error;
    };
    const Case cases[] = {
        {{std::string(65536, 'n'), "h:1"},
         "IO: servers.dat: server name is 65536 bytes long, more than the 65535 allowed"},
        {{std::string(32768, '\0'), "h:1"},
         "IO: servers.dat: server name is 65536 bytes long, more than the 65535 allowed"},
        {{"n", std::string(70000, 'h')},
         "IO: servers.dat: server address is 70000 bytes long, more than the 65535 allowed"},
        {{"\xC3", "h:1"}, "IO: servers.dat: server name is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto written = gravit::write_servers_dat(target, {c.pair});
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text(), c.error);
        EXPECT_EQ(read_file(target), kept);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

nlohmann::json read_with_prismarine(const fs::path& file) {
    PeerProcess reader("nbt/read.mjs", {file.string()});
    return reader.info();
}

// The list the game reads back: prismarine-nbt parses the structure, its strings decoded as
// the game decodes them.
TEST(ServersDat, ReadBackByPrismarineNbt) {
    TempDir dir;
    const std::vector<ServerPair> pairs = {
        {"Quorvane", "play.quorvane.localhost:25565"},
        {"Кварвейн — основной", "127.0.0.1:25570"},
        {std::string("nul\0inside", 10), "h:1"},
        {"emoji \xF0\x9F\x98\x80 and U+10FFFF \xF4\x8F\xBF\xBF", "[::1]:25565"},
        {"", ""},
    };
    const auto file = dir / "servers.dat";
    ASSERT_TRUE(gravit::write_servers_dat(file, pairs));
    auto read = read_with_prismarine(file);
    ASSERT_TRUE(read.at("ok").get<bool>()) << read.dump();
    EXPECT_EQ(read.at("name"), "");
    const auto& list = read.at("value").at("servers");
    ASSERT_EQ(list.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(list[i].at("name").get<std::string>(), pairs[i].name) << i;
        EXPECT_EQ(list[i].at("ip").get<std::string>(), pairs[i].address) << i;
        EXPECT_EQ(list[i].at("acceptTextures"), 1);
        EXPECT_EQ(list[i].at("hidden"), 0);
    }
}

TEST(ServersDat, PublishedAddressAndTest) {
    EXPECT_EQ(gravit::published_servers_url("https://h:1/web//", "M"),
              "https://h:1/web/M/servers.dat");
    EXPECT_EQ(gravit::published_servers_url("", "a b/c?"), "/a%20b/c%3F/servers.dat");
    const std::pair<std::string, bool> heads[] = {
        {"", false}, {"\x1F\x8B", false}, {"\x0A", true}, {"\x0A\x00", true}, {"\x08\x00", false},
    };
    for (const auto& [head, plain] : heads) EXPECT_EQ(gravit::is_plain_server_list(head), plain);
}

TEST(EnsureServers, NothingWithoutEntries) {
    TempDir dir;
    runtime::Runtime rt(1);
    gravit::ClientProfile profile;
    profile.title = "T";
    config::LauncherConfig config;
    config.game_server_host = "";
    const auto client = dir / "clients" / "T";
    auto done = run(rt, gravit::ensure_servers(rt.blocking_pool(), refused_url(), "T", client,
                                               profile, config));
    EXPECT_TRUE(done);
    EXPECT_FALSE(fs::exists(client));
}

// The published copy is kept only when it is a plain NBT list; anything else (or a failed
// download) leaves the launcher's own list, over whatever the folder held before. A body that is
// not a list is not fetched again. The same when the copy is fetched ahead of the step: nothing
// reaches the client folder before the step, which asks for nothing again.
TEST(EnsureServers, PublishedCopyOrOwnList) {
    FileServerPeer peer;
    runtime::Runtime rt(2);
    gravit::ClientProfile profile;
    profile.title = "T";
    profile.server = server("A", "h", 1);
    config::LauncherConfig config;
    const auto own = gravit::encode_server_list({{"A", "h:1"}});
    ASSERT_TRUE(own);
    const std::string listing_others = bytes({0x0A, 0, 0, 0x09}) + "other servers";

    struct Case {
        const char* name;
        std::string published;
        bool cut_short;  // every transfer of it breaks off
        std::string expected;
        std::size_t requests;
    };
    const Case cases[] = {
        {"plain list kept as published", listing_others, false, listing_others, 1},
        {"gzip replaced", bytes({0x1F, 0x8B, 0x08, 0x00}) + "zz", false, *own, 1},
        {"empty replaced", std::string(), false, *own, 1},
        {"other first byte replaced", bytes({0x08, 0x00}), false, *own, 1},
        {"download fails after its tries", listing_others, true, *own, 4},
    };
    int n = 0;
    for (const bool ahead : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(ahead ? "fetched ahead" : "fetched by the step");
            TempDir dir;
            const auto client = dir / "clients" / "M";
            fs::create_directories(client);
            write_file(client / "servers.dat", "the player's old list");
            // Each case under a folder of its own, so a missing file is really missing.
            // A "?" that is not escaped would end the path.
            const std::string folder = fmt::format("M?o{}", n++);
            const auto path = fmt::format("/web/{}/servers.dat", folder);
            peer.file(path, c.published);
            if (c.cut_short) peer.fault({{"path", path}, {"kind", "short"}, {"after", 3}});
            (void)peer.drain("request");
            std::vector<nlohmann::json> requests;
            std::shared_ptr<gravit::StagingFolder> staging;
            std::shared_ptr<gravit::EarlyDownload> early;
            if (ahead) {
                staging = gravit::StagingFolder::create(dir.path());
                ASSERT_TRUE(staging);
                early = gravit::start_published_servers_download(rt.executor(), rt.blocking_pool(),
                                                                 peer.url("/web//"), folder,
                                                                 profile, config, staging);
                ASSERT_TRUE(early);
                for (int i = 0; i < 100 && requests.size() < c.requests; ++i) {
                    auto more = peer.drain("request", std::chrono::milliseconds(50));
                    requests.insert(requests.end(), more.begin(), more.end());
                }
                EXPECT_EQ(read_file(client / "servers.dat"), "the player's old list");
            }
            auto done = run(rt, gravit::ensure_servers(rt.blocking_pool(), peer.url("/web//"),
                                                       folder, client, profile, config, early));
            ASSERT_TRUE(done) << done.error().text();
            EXPECT_EQ(read_file(client / "servers.dat"), c.expected);
            auto more = peer.drain("request", std::chrono::milliseconds(100));
            requests.insert(requests.end(), more.begin(), more.end());
            ASSERT_EQ(requests.size(), c.requests);
            EXPECT_EQ(requests[0].at("path"), path);
            EXPECT_EQ(std::distance(fs::directory_iterator(client), fs::directory_iterator()), 1);
            if (staging) {
                const fs::path staging_path = staging->path();
                staging.reset();
                early.reset();
                for (int i = 0; i < 100 && fs::exists(staging_path); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                EXPECT_FALSE(fs::exists(staging_path));
            }
        }
    }
}

// A list that is already in place, the launcher's own or the published copy taken at the step,
// is not written again: the file stays the same file, with its mode.
TEST(EnsureServers, AnUnchangedListIsNotWrittenAgain) {
    FileServerPeer peer;
    runtime::Runtime rt(2);
    gravit::ClientProfile profile;
    profile.title = "T";
    profile.server = server("A", "h", 1);
    config::LauncherConfig config;
    const auto own = gravit::encode_server_list({{"A", "h:1"}});
    ASSERT_TRUE(own);
    const std::string published = bytes({0x0A, 0, 0, 0x09}) + "published";
    peer.file("/web/P/servers.dat", published);
    struct Case {
        const char* folder;
        std::string list;
        std::vector<bool> ahead;
    };
    // (A published copy that the step fetches itself is renamed into place, as it arrives.)
    const Case cases[] = {{"U", *own, {false, true}}, {"P", published, {true}}};
    for (const auto& [folder, list, modes] : cases) {
        SCOPED_TRACE(folder);
        TempDir dir;
        const auto target = dir / "clients" / folder / "servers.dat";
        write_file(target, list);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        const auto before = fs::status(target).permissions();
        struct stat first {};
        ASSERT_EQ(::stat(target.c_str(), &first), 0);
        for (const bool ahead : modes) {
            std::shared_ptr<gravit::EarlyDownload> early;
            if (ahead) {
                early = gravit::start_published_servers_download(
                    rt.executor(), rt.blocking_pool(), peer.url("/web"), folder, profile, config,
                    gravit::StagingFolder::create(dir.path()));
            }
            ASSERT_TRUE(
                run(rt, gravit::ensure_servers(rt.blocking_pool(), peer.url("/web"), folder,
                                               target.parent_path(), profile, config, early)));
            struct stat now {};
            ASSERT_EQ(::stat(target.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, first.st_ino);
            EXPECT_EQ(read_file(target), list);
            EXPECT_EQ(fs::status(target).permissions(), before);
        }
    }
}

}  // namespace
}  // namespace quorvane::test
