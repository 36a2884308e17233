// The mode of a file put in place of another: a staged file and a download moved from its
// staging folder keep the old file's bits, but never shut the owner out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "common/staged_file.hpp"
#include "gravit/download/early_download.hpp"
#include "support/temp_dir.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission, set-id and sticky bits, so the result
// compares directly with an octal mode.
unsigned mode_of(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// Where an old file exists, new_mode is old_mode with 0600 added: 0444 becomes 0644, 0000 becomes
// 0600, and 0755 stays as it is.
struct ModeCase {
    const char* name;
    std::optional<unsigned> old_mode;  // none: no file there yet
    unsigned new_mode;
};

struct Replacement {
    const char* name;
    std::function<void(const fs::path& target)> put_new_bytes;
};

TEST(StagedFile, TakesTheOldFilesModeButAlwaysLetsItsOwnerReadAndWrite) {
    const ModeCase cases[] = {
        {"a file nobody may read", 0000, 0600}, {"a read-only file", 0444, 0644},
        {"a runtime's program", 0755, 0755},    {"an ordinary file", 0644, 0644},
        {"no file yet", std::nullopt, 0644},
    };
    const Replacement replacements[] = {
        {"a staged file",
         [](const fs::path& target) {
             // A failed ASSERT here only leaves the lambda, so the mode and content checks after
             // the call still run.
             auto staged = StagedFile::create(target);
             ASSERT_TRUE(staged) << staged.error().message();
             ASSERT_TRUE(staged->write("new bytes"));
             ASSERT_TRUE(staged->commit());
         }},
        {"a download moved into place",
         [](const fs::path& target) {
             const fs::path fetched = target.parent_path() / ".deploy-staging-1-0" / "new";
             test::write_file(fetched, "new bytes");
             // Sets a known mode whatever the umask, so a result of 0600 or 0755 can only come
             // from the old file.
             ASSERT_EQ(::chmod(fetched.c_str(), 0644), 0);
             ASSERT_TRUE(gravit::move_into_place(fetched, target));
         }},
    };
    for (const auto& r : replacements) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.name) + " over " + c.name);
            // A new folder for each case, since a target left by the case before would spoil "no
            // file yet".
            test::TempDir dir;
            const fs::path target = dir / "mods" / "client-mod.jar";
            fs::create_directories(target.parent_path());
            if (c.old_mode) {
                test::write_file(target, "old bytes");
                // The mode is set after writing, because an ordinary user could not open a 0444 or
                // 0000 file to fill it.
                ASSERT_EQ(::chmod(target.c_str(), *c.old_mode), 0);
            }
            r.put_new_bytes(target);
            EXPECT_EQ(mode_of(target), c.new_mode);
            EXPECT_EQ(test::read_file(target), "new bytes");
        }
    }
}

}  // namespace
}  // namespace quorvane
