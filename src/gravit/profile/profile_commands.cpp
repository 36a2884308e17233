#include "gravit/profile/profile_commands.hpp"

namespace quorvane::gravit {

runtime::Task<Result<std::vector<ClientProfile>, std::string>> gravit_get_profiles(
    std::shared_ptr<runtime::AsyncMutex<GravitClient>> gravit) {
    auto client = co_await gravit->lock();
    auto profiles = co_await fetch_profiles(*client);
    if (!profiles) co_return fail(profiles.error().text());
    co_return std::move(*profiles);
}

}  // namespace quorvane::gravit
