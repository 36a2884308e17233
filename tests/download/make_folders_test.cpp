// Folders made for downloads: a failure names the part of the path that stands in the way, shown
// within the folder the player knows.
#include <gtest/gtest.h>

#include <cerrno>

#include <fmt/format.h>

#include "common/os_error.hpp"
#include "gravit/download/make_folders.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

TEST(MakeFolders, AFailureNamesWhatStandsInTheWay) {
    test::TempDir tmp;
    test::write_file(tmp / "file", "a file where a folder goes");
    fs::create_directory_symlink(tmp / "gone", tmp / "dangling");
    fs::create_directories(tmp / "made");
    const struct {
        const char* wanted;
        const char* error;  // none: made
        int code = 0;
    } cases[] = {
        {"made", nullptr},
        {"a/b/c", nullptr},
        {"file/x/y", "IO: {}: file", ENOTDIR},
        {"dangling/x", "IO: {}: dangling", EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const auto made = gravit::make_folders(tmp / c.wanted);
        if (!c.error) {
            EXPECT_TRUE(made) << made.error().text();
            EXPECT_TRUE(fs::is_directory(tmp / c.wanted));
            continue;
        }
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().kind(), LaunchServerError::Kind::Io);
        EXPECT_EQ(made.error().text_within(tmp.path()),
                  fmt::format(fmt::runtime(c.error), os_error_text(c.code)));
        // Outside that folder the path is shown whole.
        EXPECT_EQ(made.error().text_within("/elsewhere"), made.error().text());
        EXPECT_NE(made.error().text().find(tmp.path().string()), std::string::npos);
    }
}

}  // namespace
