#pragma once
// From a manifest that calls for an update to a started update runner: download with resume and
// retries, SHA-256 check (one complete second download on a mismatch), the pending marker, the
// runner's start.
#include <string>

#include "common/result.hpp"
#include "runtime/runtime.hpp"
#include "self_update/installer_download.hpp"
#include "self_update/remote_version.hpp"
#include "self_update/update_context.hpp"

namespace quorvane::self_update {

inline constexpr int download_attempts = 4;

// Success once the runner has started (the caller then ends the process), or the Russian text.
runtime::Task<Result<void, std::string>> download_and_install_update(const UpdateContext& ctx,
                                                                     RemoteVersion manifest,
                                                                     std::string first_message);

// The same with the files and client given (tests).
runtime::Task<Result<void, std::string>> download_and_install_update_at(
    const UpdateContext& ctx, RemoteVersion manifest, std::string first_message,
    InstallerPaths paths, std::filesystem::path data_dir);

}  // namespace quorvane::self_update
