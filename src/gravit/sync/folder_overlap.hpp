#pragma once
// A profile's folders never overlap another folder the launcher keeps: a sync removes what its
// server does not list, so a folder reaching into another one would remove that one's files.
// Checked before any file of the profile is touched.
#include <filesystem>
#include <string_view>
#include <vector>

#include "gravit/profile/client_profile.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// The asset folder (a path in the data directory) must not be, contain or lie inside one of the
// launcher's own entries there, which takes in the `clients` folder with every client folder
// and the `java` folder. Profiles may share an asset folder.
LsResult<void> check_asset_folder(const ClientProfile& profile, std::string_view asset_dir);

// The client folder (`dir_name` in `clients_dir`) must not be, contain or lie inside the client
// folder of another profile of `published` (it may be the same folder), nor lie inside a client
// folder already on disk: a folder on its way that is a link, holds a file of its own or holds
// any of the player's own names. A link to a folder inside it is a sibling client moved to
// another disk, not a file.
LsResult<void> check_client_folder(const ClientProfile& profile, std::string_view dir_name,
                                   const std::vector<ClientProfile>& published,
                                   const std::filesystem::path& clients_dir);

}  // namespace quorvane::gravit
