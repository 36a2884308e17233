#include <gtest/gtest.h>

#include "shell/app_origin.hpp"

namespace quorvane::shell {
namespace {

TEST(AppOrigin, OnlyTheAppHostOfOurScheme) {
    for (const char* uri : {"quorvane://app/", "quorvane://app/index.html", "quorvane://app/a/b?x=1#y",
                            "quorvane://app", "quorvane://app?x=1", "QUORVANE://app/"}) {
        EXPECT_TRUE(is_app_uri(uri)) << uri;
    }
    for (const char* uri : {"quorvane://evil/", "quorvane://app.evil/", "quorvane://app:80/",
                            "quorvane://user@app/", "https://app/", "file:///index.html",
                            "about:blank", "QUORVANE-x://app/", "", "not a uri",
                            "quorvane://app@evil/", "quorvane:/app/", "quorvane://", "quorvane"}) {
        EXPECT_FALSE(is_app_uri(uri)) << uri;
    }
    EXPECT_FALSE(is_app_uri(nullptr));
}

}  // namespace
}  // namespace quorvane::shell
