// A client file its owner can no longer read (mode 000) is fetched again by repair, and the new
// file is one the game can read: it does not take over the old file's mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "deploy/deploy_fixture.hpp"

namespace quorvane::test {
namespace {

using json = nlohmann::json;

TEST_F(Deploy, RepairLeavesAFileNobodyCouldReadReadableWithTheServersBytes) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const std::string server_mod = "PK the server's mod";
    write_file(served / "standin" / "mods" / "client-mod.jar", server_mod);
    serve("standin", served / "standin");
    const path client = data / "clients" / "standin";
    // Of the right size, so only their bytes can tell them apart.
    const std::pair<path, std::string> shut_out[] = {
        {client / "mods" / "client-mod.jar", std::string(server_mod.size(), 'x')},
        {client / "minecraft.jar", std::string(read_file(*standin_game_jar()).size(), 'x')},
    };
    for (const auto& [file, bytes] : shut_out) {
        write_file(file, bytes);
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    }
    const Outcome out = run("gravit_repair {}");
    ASSERT_EQ(answer_of(out), json::parse(R"({"ok":null})")) << out.stderr_text;
    EXPECT_EQ(read_file(client / "mods" / "client-mod.jar"), server_mod);
    EXPECT_EQ(read_file(client / "minecraft.jar"), read_file(*standin_game_jar()));
    for (const auto& [file, bytes] : shut_out) {
        EXPECT_EQ(::access(file.c_str(), R_OK | W_OK), 0) << file;
    }
}

}  // namespace
}  // namespace quorvane::test
