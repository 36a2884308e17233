#pragma once
// Which paths of a synced folder the server governs: the profile's "update", "updateVerify" and
// "updateExclusions" prefix lists, or the full filter that governs every visible path.
#include <filesystem>
#include <string>
#include <vector>

#include "gravit/profile/client_profile.hpp"
#include "gravit/sync/hashed_dir.hpp"

namespace quorvane::gravit {

struct UpdateFilter {
    std::vector<std::string> update;      // prefixes the server governs
    std::vector<std::string> verify;      // prefixes it governs whatever `update` says
    std::vector<std::string> exclusions;  // prefixes it never governs
    bool full = false;                    // every path without a hidden component
};

UpdateFilter build_update_filter(const std::vector<std::string>& update,
                                 const std::vector<std::string>& verify,
                                 const std::vector<std::string>& exclusions);
UpdateFilter full_update_filter();

// Byte-wise prefix tests on the "/"-joined path; a hidden component always rejects.
bool should_update(const UpdateFilter& filter, const TreePath& names);
AcceptPath accept_by(const UpdateFilter& filter);

// True when the whole client folder is to be synced with the full filter: its essentials
// ("minecraft.jar", a non-empty "libraries") are missing, or the profile's lists name only
// narrow paths.
bool needs_full_client_sync(const ClientProfile& profile, const std::filesystem::path& client_dir);

}  // namespace quorvane::gravit
