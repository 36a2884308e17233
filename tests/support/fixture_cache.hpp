#pragma once
// Test fixtures made by a script (archives, a packed Java runtime) once per build tree, not once
// per test process: the folder is keyed by the script's content, so an edited script makes a
// new one, and parallel test processes that race to make it keep whichever finished first.
#include <filesystem>
#include <string>

namespace quorvane::test {

// Runs `python3 <script> <folder>` unless the folder for this script's content exists already,
// and returns the folder (under build/test-cache/<name>-<digest>). Throws when the script fails.
std::filesystem::path cached_fixture(const std::string& name, const std::filesystem::path& script);

}  // namespace quorvane::test
