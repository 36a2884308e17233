// Folders made for downloads: a failure names the part of the path that stands in the way, shown
// within the folder the player knows: a file or a dangling link on the way, or the folder that
// shuts the rest out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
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
        const char* shut = nullptr;  // a folder made first, at mode `mode` (binds no root)
        mode_t mode = 0;
    } cases[] = {
        {"made", nullptr},
        {"a/b/c", nullptr},
        {"file/x/y", "IO: {}: file", ENOTDIR},
        {"dangling/x", "IO: {}: dangling", EEXIST},
        {"shut/x/y", "IO: {}: shut", EACCES, "shut", 0},
        {"open/shut/x", "IO: {}: open/shut", EACCES, "open/shut", 0},
        {"read-only/x", "IO: {}: read-only", EACCES, "read-only", 0555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        if (c.shut && ::geteuid() == 0) continue;  // modes do not bind root
        if (c.shut) {
            fs::create_directories(tmp / c.shut);
            ASSERT_EQ(::chmod((tmp / c.shut).c_str(), c.mode), 0);
        }
        const auto made = gravit::make_folders(tmp / c.wanted);
        if (c.shut) ::chmod((tmp / c.shut).c_str(), 0755);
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
