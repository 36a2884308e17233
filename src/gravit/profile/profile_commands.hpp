#pragma once
// The page's profile list command.
#include <memory>
#include <string>
#include <vector>

#include "gravit/profile/profile_list.hpp"
#include "runtime/sync.hpp"

namespace quorvane::gravit {

// A fresh list from the server (kept in the client as well), or the error's text form.
runtime::Task<Result<std::vector<ClientProfile>, std::string>> gravit_get_profiles(
    std::shared_ptr<runtime::AsyncMutex<GravitClient>> gravit);

}  // namespace quorvane::gravit
