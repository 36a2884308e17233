// The program users run carries none of the test build's ways in: no page driver, no resolver
// override, and a page without the browser-test bridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

bool contains(const fs::path& file, std::string_view needle) {
    return read_file(file).find(needle) != std::string::npos;
}

TEST(ShippedProgram, HonoursNoTestVariables) {
    const fs::path shipped = fs::path(QUORVANE_BINARY_DIR) / "quorvane-launcher";
    const fs::path test_build = fs::path(QUORVANE_BINARY_DIR) / "quorvane-launcher-test";
    ASSERT_TRUE(fs::exists(shipped));
    ASSERT_TRUE(fs::exists(test_build));
    for (std::string_view name :
         {"QUORVANE_TEST_HOOK", "quorvane_test", "QUORVANE_DOH_RESOLVERS"}) {
        EXPECT_FALSE(contains(shipped, name)) << name;
    }
    // The same search finds the driver in the test build.
    EXPECT_TRUE(contains(test_build, "QUORVANE_TEST_HOOK"));
}

TEST(ShippedProgram, PageHasNoBrowserTestBridge) {
    const fs::path assets = fs::path(QUORVANE_SOURCE_DIR) / "ui" / "dist" / "assets";
    ASSERT_TRUE(fs::is_directory(assets)) << "build the page first (bash scripts/build.sh)";
    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(assets)) {
        if (entry.path().extension() != ".js") continue;
        ++scripts;
        EXPECT_FALSE(contains(entry.path(), "__QUORVANE_MOCK__")) << entry.path();
    }
    EXPECT_GT(scripts, 0);
}

}  // namespace
}  // namespace quorvane::test
