// The server status: the ping's packets, the status response's members, and the whole command
// against the stand-in LaunchServer, a real minecraft-protocol server and a bare TCP stand-in
// for the answers a real server never gives.
#include <boost/asio/ip/tcp.hpp>

#include <thread>

#include "gravit/mc_ping/packets.hpp"
#include "gravit/mc_ping/ping_client.hpp"
#include "gravit/servers/server_status.hpp"
#include "sessions/session_fixture.hpp"

namespace quorvane::test {
namespace {

using gravit::StatusReport;

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

std::string hex(std::string_view s) {
    std::string out;
    for (unsigned char c : s) out += fmt::format("{:02x}", c);
    return out;
}

TEST(PingPackets, HandshakeAndFrames) {
    EXPECT_EQ(gravit::build_handshake_packet("a", 25565),
              bytes({0x08, 0x00, 0xF8, 0x05, 0x01, 0x61, 0x63, 0xDD, 0x01}));
    EXPECT_EQ(gravit::frame_packet(0, {}), bytes({0x01, 0x00}));
    EXPECT_EQ(gravit::frame_packet(1, std::string(8, '\x07')).substr(0, 2), bytes({0x09, 0x01}));
    const std::pair<std::uint32_t, std::string> varints[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x80, 0x01})},
        {760, bytes({0xF8, 0x05})},
        {4294967295u, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const auto& [value, encoded] : varints) {
        EXPECT_EQ(gravit::varint(value), encoded);
        auto read = gravit::read_varint(encoded + "rest");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value, value);
        EXPECT_EQ(read->length, encoded.size());
    }
    EXPECT_FALSE(gravit::read_varint(bytes({0x80, 0x80})));
    EXPECT_FALSE(gravit::read_varint(bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01})));
}

std::string status_packet(std::string_view json, int id = 0) {
    return gravit::varint(static_cast<std::uint32_t>(id)) +
           gravit::varint(static_cast<std::uint32_t>(json.size())) + std::string(json);
}

TEST(PingPackets, StatusResponseMembers) {
    struct Case {
        const char* name;
        std::string packet;
        StatusReport expected;
    };
    const Case cases[] = {
        {"all members",
         status_packet(
             R"({"version":{"name":"1.20.1","protocol":763},"players":{"online":5,"max":20}})"),
         {5, 20, "1.20.1"}},
        {"negative and fractional counts",
         status_packet(R"({"version":{"name":7},"players":{"online":-3,"max":4.0}})"),
         {0, 0, ""}},
        {"counts cut to 32 bits",
         status_packet(R"({"players":{"online":4294967301,"max":"9"}})"),
         {5, 0, ""}},
        {"bytes after the text ignored",
         status_packet(R"({"players":{"online":1}})") + "junk",
         {1, 0, ""}},
        {"packet id 1", status_packet(R"({"players":{"online":1}})", 1), {}},
        {"invalid JSON", status_packet(R"({"players":)"), {}},
        {"not UTF-8", status_packet("{\"version\":{\"name\":\"\xFF\"}}"), {}},
        {"text length 0", bytes({0x00, 0x00}), {}},
        {"text longer than the packet", bytes({0x00, 0x05}) + "{}", {}},
        {"no length", bytes({0x00}), {}},
        {"not an object", status_packet("[1]"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gravit::parse_status_response(c.packet), c.expected) << c.name;
}

// Short read bounds for the bare stand-in, so its silent cases end quickly (nothing measures
// them); the real server gets the production bounds, as its first answer can take a while.
constexpr gravit::PingLimits quick_ping{std::chrono::milliseconds(2000),
                                        std::chrono::milliseconds(300)};

class StatusTest : public SessionTest {
protected:
    void configure(const std::string& ws_url, const std::string& game_host, int game_port) {
        nlohmann::json config = {{"ram_gb", 4},
                                 {"gravit_ws_url", ws_url},
                                 {"game_server_host", game_host},
                                 {"game_server_port", game_port},
                                 {"region", "EU"}};
        write_file(config::launcher_data_dir() / "config.json", config.dump(2));
    }
    gravit::ServerStatus status(std::shared_ptr<gravit::GravitLock> lock,
                                gravit::PingLimits limits = {}) {
        return run(rt, gravit::gravit_get_server_status(std::move(lock), limits));
    }
    // The real server, scripted to report `players` (an object) and `version`.
    PeerProcess& game(const nlohmann::json& players, const std::string& version) {
        if (!game_) game_ = std::make_unique<PeerProcess>("minecraft/server.mjs");
        game_->send({{"status", {{"raw_players", players}, {"version", version}}}});
        (void)game_->next_line();
        return *game_;
    }

private:
    std::unique_ptr<PeerProcess> game_;
};

std::string text(const gravit::ServerStatus& s) {
    return json::to_json(s);
}

TEST_F(StatusTest, LaunchServerUpGameServerAnswers) {
    const auto& server = game({{"online", 5}, {"max", 20}}, "1.20.1-stand-in");
    configure(peer.url(), "127.0.0.1", server.port());
    auto s = status(make_lock());
    EXPECT_TRUE(s.online);
    EXPECT_TRUE(s.game_online);
    EXPECT_LT(s.ping_ms, 3000u);
    s.ping_ms = 0;
    EXPECT_EQ(text(s), R"({"online":true,"game_online":true,"players":5,"max_players":20,)"
                       R"("ping_ms":0,"tps":20.0,"version":"1.20.1-stand-in","region":"EU"})");
}

// With the LaunchServer down and no profile fetched, the configured game server is pinged.
TEST_F(StatusTest, LaunchServerDownFallbacks) {
    const auto& server = game({{"online", -3}, {"max", 0}}, "");
    configure(refused_url(), "localhost", server.port());
    auto s = status(make_lock());
    s.ping_ms = 0;
    EXPECT_EQ(text(s), R"({"online":false,"game_online":true,"players":0,"max_players":1,)"
                       R"("ping_ms":0,"tps":20.0,"version":"1.20.1","region":"EU"})");
}

// Signed in, the first profile's first server with an address is pinged, and its version
// stands in when the server names none.
TEST_F(StatusTest, TargetFromTheFirstProfile) {
    const auto& server = game({{"online", 2}, {"max", 10}}, "");
    configure(peer.url(), "127.0.0.1", 1);
    peer.control({{"profiles",
                   nlohmann::json::array({{{"uuid", "a"},
                                           {"title", "Alpha"},
                                           {"version", "1.19.4"},
                                           {"servers",
                                            {{{"host", ""}, {"port", 1}},
                                             {{"host", "127.0.0.1"}, {"port", server.port()}}}}},
                                          {{"uuid", "b"}, {"title", "Beta"}, {"version", "9"}}})}});
    auto lock = make_lock();
    sign_in_demo(lock);
    auto s = status(lock);
    EXPECT_TRUE(s.online);
    EXPECT_TRUE(s.game_online);
    EXPECT_EQ(s.players, 2u);
    EXPECT_EQ(s.version, "1.19.4");
}

// What the bare stand-in answers after the handshake, and what the ping makes of it.
TEST(PingClient, AnswersThatAreNotAStatus) {
    PeerProcess raw("minecraft/raw.mjs");
    runtime::Runtime rt(2);
    struct Case {
        const char* name;
        nlohmann::json mode;
        bool game_online;
        StatusReport report;
    };
    const Case cases[] = {
        {"status without pong", {{"mode", "no_pong"}}, true, {7, 50, "raw-1.0"}},
        {"length 0", {{"mode", "raw"}, {"hex", "00"}}, false, {}},
        {"length over 65536",
         {{"mode", "raw"}, {"hex", hex(gravit::varint(65537)) + "00"}},
         false,
         {}},
        {"negative length", {{"mode", "raw"}, {"hex", "ffffffff0f"}}, false, {}},
        {"length of six bytes", {{"mode", "raw"}, {"hex", "808080808001"}}, false, {}},
        {"body cut short", {{"mode", "raw"}, {"hex", "0a00"}}, false, {}},
        {"invalid JSON",
         {{"mode", "raw"}, {"hex", hex(gravit::frame_packet(0, bytes({3}) + "{x}"))}},
         true,
         {}},
        {"nothing at all", {{"mode", "stall"}}, false, {}},
    };
    for (const auto& c : cases) {
        raw.send(c.mode);
        (void)raw.next_line();
        auto outcome =
            run(rt, gravit::ping_game_server("127.0.0.1", static_cast<std::uint16_t>(raw.port()),
                                             quick_ping));
        EXPECT_EQ(outcome.game_online, c.game_online) << c.name;
        EXPECT_EQ(outcome.report, c.report) << c.name;
        EXPECT_EQ(outcome.ping_ms, 0u) << c.name;
    }
}

// The link's lock is taken while the target is chosen, and free again before the game server is
// contacted, so a stalled ping never holds up the rest of the link.
TEST_F(StatusTest, LockHeldOnlyBeforeThePing) {
    PeerProcess raw("minecraft/raw.mjs");
    raw.send({{"mode", "stall"}});
    (void)raw.next_line();
    auto connections = [&raw] {
        raw.send({{"count", true}});
        return raw.next_line().at("connections").get<int>();
    };
    configure(refused_url(), "127.0.0.1", raw.port());
    auto lock = make_lock();
    auto held = lock->try_lock();
    ASSERT_TRUE(held);

    gravit::ServerStatus s;
    std::thread command([&] { s = status(lock, {std::chrono::milliseconds(2000), 1500ms}); });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(connections(), 0);  // still waiting for the lock
    held.reset();
    for (int i = 0; i < 500 && connections() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(connections(), 1);
    // The ping now waits for a status that never comes; the lock is already free.
    EXPECT_TRUE(lock->try_lock());
    command.join();
    EXPECT_FALSE(s.online);
    EXPECT_FALSE(s.game_online);
}

TEST_F(StatusTest, NobodyListening) {
    const auto closed = refused_url();
    const auto port = std::stoi(closed.substr(closed.rfind(':') + 1));
    configure(closed, "127.0.0.1", port);
    auto s = status(make_lock());
    EXPECT_EQ(text(s), R"({"online":false,"game_online":false,"players":0,"max_players":1,)"
                       R"("ping_ms":0,"tps":0.0,"version":"1.20.1","region":"EU"})");
}

}  // namespace
}  // namespace quorvane::test
