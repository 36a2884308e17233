#pragma once
// The executable digest (SHA-512 of the whole file, standard Base64 with padding: 88 characters)
// of the launcher installed in the data directory, compared with the running one's
// (platform::running_executable_sha512) and with a manifest's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "self_update/remote_version.hpp"

namespace quorvane::self_update {

// Size of the running program file; none when unknown.
std::optional<std::uint64_t> running_exe_size();
// The running program's path; none when the system cannot tell.
std::optional<std::filesystem::path> running_exe_path();

// The data directory joined with the installed program's name.
std::filesystem::path installed_exe_path();
// The installed program's digest, kept while the file's identity (device, inode, size and
// modification time) stays the same; none when it cannot be read.
std::optional<std::string> installed_exe_sha512(const std::filesystem::path& path);
// The manifest gives `exe_sha512` and the installed program carries exactly that digest.
bool installed_exe_matches(const RemoteVersion& manifest);
// The manifest gives `exe_sha512`, the running digest is known, and the two differ.
bool running_exe_differs(const RemoteVersion& manifest);
// Both facts `update_needed` asks about, for this process and this data directory.
ExeFacts current_exe_facts(const RemoteVersion& manifest);

}  // namespace quorvane::self_update
