#pragma once
// Fills the launch data and game servers a profile lacks from the client's profile document
// (client-profile.json) on the LaunchServer's web base. Only gaps are filled: a field the
// profile has keeps its value.
#include <string>

#include "gravit/profile/client_profile.hpp"
#include "runtime/runtime.hpp"
#include "shared/launch_server_error.hpp"

namespace quorvane::gravit {

// The largest profile document read.
inline constexpr std::uint64_t profile_document_cap = 64ull << 20;

// `base`: the LaunchServer web base; `dir`: the client's directory name. `profile` is the
// caller's working copy, changed in place (also when the merged profile still fails the final
// check); it must outlive the awaited call.
runtime::Task<LsResult<void>> supplement_profile(runtime::asio::thread_pool& pool, std::string base,
                                                 std::string dir, ClientProfile& profile);

// The document's values for the fields `profile` lacks; the fields taken are moved out.
void merge_profile_document(ClientProfile& profile, ClientProfile&& document);

}  // namespace quorvane::gravit
