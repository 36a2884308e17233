#pragma once
// The file-system side of a Java runtime install: where the runtime's executable is, the
// staging folder an archive is unpacked into, finding the runtime inside it, and putting it in
// place so that a runtime is never half there. All blocking.
#include <filesystem>

#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// "<java folder>/bin/java".
std::filesystem::path java_executable(const std::filesystem::path& java_dir);

// Whether the java folder holds its executable: a regular file this process may run. A zero-byte
// one counts as missing (what an interrupted copy leaves), and so does one without its run bits
// (it would only fail every start).
bool java_installed(const std::filesystem::path& java_dir);

// A staging folder of its own for one install: ".jre-staging-<pid>-<n>" beside the java
// folder (inside it when it has no parent), n counting the installs of this process.
std::filesystem::path new_jre_staging_dir(const std::filesystem::path& java_dir);

// Unpacks a runtime archive (zip or tar.gz) into `dest`; the reader's error as
// `LaunchServerError::Io`, with the folder or file for a failure of the disk.
LsResult<void> extract_zip(const std::filesystem::path& archive, const std::filesystem::path& dest);

// The folder that holds the runtime: `unpacked` itself or one of its folders, whichever has
// "bin/java" first; else `LaunchServerError::Launch` "JRE archive has unexpected layout (no
// bin/java)".
LsResult<std::filesystem::path> find_jre_root(const std::filesystem::path& unpacked);

// Copies the tree of `source` into `dest` (created), over files already there; links are not
// followed or copied. The runtime's executable is copied last, so that it never stands in a
// folder whose copy broke off.
LsResult<void> copy_dir_tree(const std::filesystem::path& source,
                             const std::filesystem::path& dest);

// Puts the runtime at `root` (inside `staging`) in place as the java folder: the folder that
// was there moves into `staging` (and goes with it) and `root` is renamed to its name, so the
// runtime appears whole or not at all. Copied instead when renaming is not possible (another
// file system) and when the java folder holds more than a runtime (no "bin" folder, not
// empty): nothing of it is lost.
LsResult<void> install_jre_tree(const std::filesystem::path& root,
                                const std::filesystem::path& java_dir,
                                const std::filesystem::path& staging);

}  // namespace quorvane::gravit
