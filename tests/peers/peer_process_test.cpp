#include <gtest/gtest.h>

#include "support/peer_process.hpp"

namespace quorvane::test {
namespace {

TEST(PeerProcess, StartsAnnouncesAndStops) {
    PeerProcess peer("echo/server.mjs");
    EXPECT_GT(peer.port(), 0);
    EXPECT_TRUE(std::filesystem::exists(test_ca_dir() / "ca.pem"));
}

}  // namespace
}  // namespace quorvane::test
