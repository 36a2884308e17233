#pragma once
// A temporary LOCALAPPDATA for one test: the data directory lives inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config/data_dir.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::test {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", base.path().c_str(), 1);
        data_dir = config::launcher_data_dir();
    }
    void TearDown() override { ::unsetenv("LOCALAPPDATA"); }

    std::filesystem::path config_path() const { return data_dir / "config.json"; }
    void make_data_dir() const { std::filesystem::create_directories(data_dir); }

    TempDir base;
    std::filesystem::path data_dir;
};

}  // namespace quorvane::test
