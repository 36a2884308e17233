#pragma once
// The LaunchServer's profile list and the profile choice. `fetch_profiles` and `set_profile`
// run under the client-state lock, which the caller holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gravit/client/gravit_client.hpp"
#include "gravit/profile/client_profile.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::gravit {

inline constexpr std::string_view profiles_missing_text =
    "Ответ profiles без поля profiles — проверьте LaunchServer";
inline constexpr std::string_view profiles_unreadable_text = "Не удалось разобрать список профилей: {}";

// Signs in on the server, asks for "profiles" and keeps the list in `client.profiles`; a failed
// fetch leaves the kept list as it was.
runtime::Task<LsResult<std::vector<ClientProfile>>> fetch_profiles(GravitClient& client);

// Selects the profile on the server before its files are asked for. The uuid is sent as given.
runtime::Task<LsResult<void>> set_profile(GravitClient& client, std::string uuid);

std::vector<ClientProfile> clone_profile_list(const std::vector<ClientProfile>& profiles);
// The first profile whose uuid equals `uuid` byte for byte.
std::optional<ClientProfile> find_profile(const std::vector<ClientProfile>& profiles,
                                          std::string_view uuid);
// The requested uuid when a profile has it, else the first profile's; none for an empty list.
std::optional<std::string> select_profile_uuid(const std::vector<ClientProfile>& profiles,
                                               const std::optional<std::string>& requested);

// The list as the page gets it: the profiles' JSON objects in order, compact.
std::string profile_list_to_json(const std::vector<ClientProfile>& profiles);

}  // namespace quorvane::gravit
